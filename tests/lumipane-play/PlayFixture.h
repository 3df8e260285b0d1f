/*
 * Builds display messages and expected text frames for end-to-end tests, plus a gtest fixture that
 * runs runPlayCommand in the same process. Each test gets its own temporary directory, made in
 * SetUp and deleted in TearDown. write puts input files there. play adds the plugin bundle to the
 * arguments, sends output and error to temporary files, and drain reads them back. barColumns and
 * band build 16 by 16 dot rows, and dots and frame turn those rows into the expected text.
 */
#pragma once
// The fixture of the tests that run lumipane-play in-process through the bundle of
// this build, and the songs and expected frames they share.

#include "DisplayMessages.h"
#include "PlayCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace lumipane::play {

// Alternating dots, except that rows 8, 9, 14 and 15 break the pattern at the first and last
// columns.
inline const Rows kChecker = {
    "#.#.#.#.#.#.#.#.", ".#.#.#.#.#.#.#.#", "#.#.#.#.#.#.#.#.", ".#.#.#.#.#.#.#.#",
    "#.#.#.#.#.#.#.#.", ".#.#.#.#.#.#.#.#", "#.#.#.#.#.#.#.#.", ".#.#.#.#.#.#.#.#",
    "##############..", "..##############", "#.#.#.#.#.#.#.#.", ".#.#.#.#.#.#.#.#",
    "#.#.#.#.#.#.#.#.", ".#.#.#.#.#.#.#.#", "#...............", "...............#",
};

inline Bytes rolandText(const std::string& text, uint8_t deviceByte = 0x10) {
    return rolandDisplay(deviceByte, 0x00, 0x00, Bytes(text.begin(), text.end()));
}

inline Bytes yamahaText(const std::string& text) {
    Bytes message = {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00};
    // The text bytes go in unchanged between the fixed header and the closing 0xF7.
    message.insert(message.end(), text.begin(), text.end());
    message.push_back(0xF7);
    return message;
}

// Display bitmap: seven columns per byte group, columns 14 and 15 in bits 6 and 5.
inline Bytes yamahaBitmap(const Rows& rows) {
    Bytes message = {0xF0, 0x43, 0x10, 0x4C, 0x07, 0x00, 0x00};
    Bytes data(48, 0);
    for (int i = 0; i < 16; ++i) {
        const uint16_t word = rowWord(rows[size_t(i)]);
        // The word is split into its top seven bits, its next seven bits and its low two bits, and
        // each row's byte sits at i, 16+i or 32+i. For example, 0xFFFF becomes 0x7F, 0x7F and
        // 0x60.
        data[size_t(i)] = (word >> 9) & 0x7F;
        data[size_t(16 + i)] = (word >> 2) & 0x7F;
        data[size_t(32 + i)] = uint8_t((word & 3) << 5);
    }
    message.insert(message.end(), data.begin(), data.end());
    message.push_back(0xF7);
    return message;
}

// Expected plain frames.
inline std::string dots(const Rows& rows) {
    std::string text;
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

inline Rows barColumns(const std::vector<int>& heights) {
    // Each listed column lights rows 15 up to 15-height, so heights {2} lights rows 13 to 15 of
    // column 0. Height 0 lights one dot, and unlisted columns light only the bottom row.
    Rows rows(16, std::string(16, '.'));
    for (size_t x = 0; x < heights.size(); ++x)
        for (int k = 0; k <= heights[x]; ++k)
            rows[size_t(15 - k)][x] = '#';
    for (size_t x = heights.size(); x < 16; ++x)
        rows[15][x] = '#';
    return rows;
}

// With no heights given, only the bottom row is lit.
inline const std::string kQuietBars = dots(barColumns({}));

inline std::string frame(const char* header, const char* text, const std::string& dotRows) {
    // For example, frame("h", "t", rows) gives "@ h\n[t]\n" followed by the dot rows.
    return std::string("@ ") + header + "\n[" + text + "]\n" + dotRows;
}

struct Played {
    // Stays -1 unless runPlayCommand has set it.
    int status = -1;
    std::string out;
    std::string err;
};

class PlayEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // A name of this run's own: other build trees run the same tests at the same time.
        dir_ = std::filesystem::temp_directory_path() /
               ("lumipane-play-e2e-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& text) {
        return write(name, Bytes(text.begin(), text.end()));
    }
    std::string write(const std::string& name, const Bytes& bytes) {
        const auto path = dir_ / name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    static std::string drain(std::FILE* file) {
        std::string text;
        // Writing left the position at the end. drain also closes the file, so each stream can be
        // drained only once.
        std::rewind(file);
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, got);
        std::fclose(file);
        return text;
    }

    // Runs the command with the bundle of this build unless the arguments name one.
    Played play(std::vector<std::string> args, bool withBundle = true) {
        if (withBundle) {
            // The inserts run in reverse so that the arguments start with "--plugin" and then the
            // bundle path.
            args.insert(args.begin(), LUMIPANE_BUNDLE_PATH);
            args.insert(args.begin(), "--plugin");
        }
        PlayStreams streams;
        streams.out = std::tmpfile();
        streams.err = std::tmpfile();
        Played played;
        played.status = runPlayCommand(args, "/nonexistent/bin/lumipane-play", streams);
        played.out = drain(streams.out);
        played.err = drain(streams.err);
        return played;
    }

    std::filesystem::path dir_;
};

inline std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Sorting makes the list independent of the order in which the directory is read.
    std::sort(names.begin(), names.end());
    return names;
}

// A dot page that changes about a third of the dots from one step to the next.
inline Rows band(int step) {
    Rows rows(16, std::string(16, '.'));
    // At step 0, row 0 lights columns 0, 1, 6, 7, 12 and 13. Each further step moves the stripes
    // one column to the left.
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            if ((column + row + step) % 6 < 2)
                rows[size_t(row)][size_t(column)] = '#';
    return rows;
}
} // namespace lumipane::play
