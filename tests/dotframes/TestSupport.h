/*
 * Gives each test a fresh temporary folder that is made in SetUp and deleted, with everything in
 * it, in TearDown; path() joins names onto that folder. The page helpers treat PageRows as kDots
 * rows in which bit 15 minus the column marks a lit dot. pageFromText and blockPage set those
 * bits, pageText draws rows through dotLit, and litCount counts them. Drawing pages as text lets
 * gtest show readable differences.
 */
#pragma once
// Scratch folders and page pictures for the dotframes tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Dither.h"

namespace dotframes::test {

// A folder of its own for each test, removed afterwards.
class ScratchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two random_device draws in the name make it unlikely that tests running at the same time
        // share a folder.
        std::random_device entropy;
        dir = std::filesystem::temp_directory_path() /
              ("dotframes-test-" + std::to_string(entropy()) + std::to_string(entropy()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    std::filesystem::path dir;
};

// A page drawn as 16 strings of '#' (lit) and '.'.
inline PageRows pageFromText(const std::vector<std::string>& lines) {
    PageRows rows{};
    // Needs at least kDots lines, each at least kDots characters long, or .at throws
    // std::out_of_range; any character other than '#' stays unlit.
    for (int row = 0; row < kDots; ++row)
        for (int column = 0; column < kDots; ++column)
            if (lines.at(std::size_t(row)).at(std::size_t(column)) == '#')
                rows[std::size_t(row)] |= 1u << (15 - column);
    return rows;
}

inline std::string pageText(const PageRows& rows) {
    std::string text;
    for (int row = 0; row < kDots; ++row) {
        for (int column = 0; column < kDots; ++column)
            text += dotLit(rows, row, column) ? '#' : '.';
        text += '\n';
    }
    return text;
}

// Lit where column in [c0, c1) and row in [r0, r1).
inline PageRows blockPage(int c0, int r0, int c1, int r1) {
    // blockPage(4, 4, 12, 12) sets bits 11 down to 4, that is 0x0FF0, in rows 4 through 11.
    PageRows rows{};
    for (int row = r0; row < r1; ++row)
        for (int column = c0; column < c1; ++column)
            rows[std::size_t(row)] |= 1u << (15 - column);
    return rows;
}

inline int litCount(const PageRows& rows) {
    int count = 0;
    for (std::uint32_t row : rows)
        count += __builtin_popcount(row & 0xFFFFu);
    return count;
}

inline std::vector<std::string> splitLines(const std::string& text) {
    // A final newline adds no empty last line, but "a\n\nb" gives "a", "" and "b", and empty text
    // gives no lines.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline std::string readText(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace dotframes::test
