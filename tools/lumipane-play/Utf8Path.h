#pragma once
// Paths are UTF-8 strings throughout the player; the file system library gets them
// as such, whatever the system's narrow code page (on Windows it is not UTF-8).

#include <filesystem>
#include <string>
#include <string_view>

namespace lumipane::play {

inline std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace lumipane::play
