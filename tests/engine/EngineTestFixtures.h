#pragma once
// Helpers for the command, message-file, clipboard and state tests: a byte
// image of the record to show that a refused operation changed nothing, a
// scratch directory, and file helpers.

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "DisplayEngine.h"

namespace lumipane::testing {

// The record's bytes: equal images mean no field changed.
inline std::vector<uint8_t> engineImage(const DisplayEngine& engine) {
    std::vector<uint8_t> image(sizeof(DisplayEngine));
    std::memcpy(image.data(), &engine, sizeof(DisplayEngine));
    return image;
}

// Gives each dot page a distinct pattern so that moves between pages show.
inline void fillPagesWithPattern(DisplayEngine& engine) {
    for (int page = 0; page < kPageCount; ++page)
        for (int row = 0; row < kPageRows; ++row)
            engine.dotPages[page][row] = uint32_t((page * 0x1F3D + row * 0x0B57 + 0x8001) & 0xFFFF);
}

class ScratchDirectory {
  public:
    ScratchDirectory() {
        // create_directory is false for an existing folder, so a name is never shared.
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device entropy;
        for (int attempt = 0; attempt < 64; ++attempt) {
            const auto candidate = base / ("lumipane-test-" + std::to_string(entropy()) + "-" +
                                           std::to_string(entropy()));
            if (std::filesystem::create_directory(candidate)) {
                path_ = candidate;
                return;
            }
        }
        throw std::filesystem::filesystem_error("no scratch directory", base,
                                                std::make_error_code(std::errc::file_exists));
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // UTF-8, as the engine takes paths.
    std::string file(const std::string& name) const {
        const std::u8string text = (path_ / name).u8string();
        return std::string(text.begin(), text.end());
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Test paths are UTF-8, as the engine's; on Windows a plain string would be
// taken in the system's code page.
inline std::filesystem::path utf8Path(const std::string& path) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(utf8Path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(utf8Path(path), std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(utf8Path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace lumipane::testing
