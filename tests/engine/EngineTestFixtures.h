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
#include <string>
#include <vector>

#include <unistd.h>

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
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumipane-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::filesystem::filesystem_error(
                "mkdtemp", std::error_code(errno, std::generic_category()));
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace lumipane::testing
