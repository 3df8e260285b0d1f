#pragma once
// Shared by the fuzz programs: a check that stops the run with the broken
// invariant named, and the invariants of the engine record that every input,
// however hostile, must leave intact.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "Commands.h"
#include "DisplayEngine.h"
#include "EngineState.h"
#include "LcdColors.h"

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace lumipane::fuzz {

inline bool finiteWithin(float value, float low, float high) {
    return std::isfinite(value) && value >= low && value <= high;
}

// The hex text of a message: NUL-terminated inside its buffer, upper-case
// pairs separated by single spaces.
inline void checkHexText(const char* text, int32_t size) {
    const void* nul = std::memchr(text, 0, size_t(size));
    FUZZ_CHECK(nul != nullptr);
    const int32_t length = int32_t(static_cast<const char*>(nul) - text);
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (i % 3 == 2)
            FUZZ_CHECK(c == ' ');
        else
            FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    }
}

// Everything that indexes a table, bounds a copy or feeds a clock.
inline void checkEngine(const DisplayEngine& e) {
    FUZZ_CHECK(e.sysexFormat == SysexFormat::RFormat || e.sysexFormat == SysexFormat::YFormat);
    FUZZ_CHECK(e.deviceId >= -1 && e.deviceId <= (e.sysexFormat == SysexFormat::RFormat ? 31 : 15));
    FUZZ_CHECK(e.editPage >= 0 && e.editPage < kPageCount);
    FUZZ_CHECK(e.shownPage >= -1 && e.shownPage < kPageCount);
    FUZZ_CHECK(e.pagesChanged < (1u << kPageCount));
    for (const auto& page : e.dotPages)
        for (const uint32_t row : page)
            FUZZ_CHECK(row <= 0xFFFFu);

    // The frame ring: a power-of-two size, and never more frames read than written.
    FUZZ_CHECK(e.frameRing != nullptr);
    FUZZ_CHECK(e.frameRingSize > 0 && (e.frameRingSize & (e.frameRingSize - 1)) == 0);
    FUZZ_CHECK(e.frameRingMask == e.frameRingSize - 1);
    FUZZ_CHECK(e.framesRead >= 0 && e.framesRead <= e.framesWritten);

    // The text strip and its window.
    FUZZ_CHECK(e.textBufferPtr == e.textBuffer);
    FUZZ_CHECK(e.textBuffer[kTextBufferSize - 1] == '\0');
    FUZZ_CHECK(e.lineTailPtr == e.instrumentLine ||
               (e.lineTailPtr >= e.textBuffer &&
                e.lineTailPtr + kTextLineLength <= e.textBuffer + kTextBufferSize - 1));
    FUZZ_CHECK(e.textMode == TextMode::InstrumentLine || e.textMode == TextMode::Hold ||
               e.textMode == TextMode::Scroll);
    FUZZ_CHECK(e.textWindowPos >= 0 && e.textWindowPos <= kStripLength - kTextLineLength);
    FUZZ_CHECK(e.textWindowEnd >= 0 && e.textWindowEnd <= kStripLength - kTextLineLength);
    FUZZ_CHECK(e.stripSeparator == '<');

    for (int c = 0; c < kChannelCount; ++c) {
        const ChannelState& channel = e.channels[c];
        FUZZ_CHECK(channel.program >= 0 && channel.program <= 127);
        FUZZ_CHECK(channel.volume >= 0 && channel.volume <= 127);
        FUZZ_CHECK(channel.expression >= 0 && channel.expression <= 127);
        FUZZ_CHECK(finiteWithin(channel.gain, 0.0f, 1.0f));
        FUZZ_CHECK(finiteWithin(e.partLevels[c], 0.0f, 1.0f));
        FUZZ_CHECK(finiteWithin(e.peakLevels[c], 0.0f, kPeakRisingCap));
        FUZZ_CHECK(std::isfinite(e.peakHoldTimers[c]));
    }
    FUZZ_CHECK(std::isfinite(e.pageTimer) && std::isfinite(e.textTimer));

    // The two messages the user exports: F0 first, hex text well formed.
    FUZZ_CHECK(e.textMessage[0] == 0xF0);
    checkHexText(e.textMessageHex, kTextMessageHexSize);
    checkHexText(e.pageMessageHex, kPageMessageHexSize);
    FUZZ_CHECK(std::memchr(e.messageText, 0, kMessageTextSize) != nullptr);
}

// The record's bytes: equal images mean that no field changed.
inline std::vector<uint8_t> engineImage(const DisplayEngine& engine) {
    std::vector<uint8_t> image(sizeof(DisplayEngine));
    std::memcpy(image.data(), &engine, sizeof(DisplayEngine));
    return image;
}

// A folder of this process's own for the files a target writes, removed at exit.
inline const std::filesystem::path& scratchDirectory() {
    static const std::filesystem::path directory = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumipane-fuzz-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchDirectory(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return directory;
}

// Replaces `path` by a file holding exactly `bytes`.
inline void writeWholeFile(const std::filesystem::path& path, const void* bytes, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(size == 0 || std::fwrite(bytes, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
}

inline std::vector<uint8_t> readWholeFile(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(file != nullptr);
    uint8_t chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

// A saved record: 332 bytes, version 2, every setting within its table.
inline void checkSavedRecord(const uint8_t* record, size_t size) {
    FUZZ_CHECK(size == size_t(kStateSize));
    FUZZ_CHECK(record[0] == kStateVersion);
    const int format = record[1];
    FUZZ_CHECK(format == 0 || format == 1);
    const int device = int8_t(record[2]);
    FUZZ_CHECK(device >= -1 && device <= (format == 0 ? 31 : 15));
    FUZZ_CHECK(record[3] < kLcdColorCount);
    FUZZ_CHECK(record[4] < kContrastCount);
    FUZZ_CHECK(record[5] < kDisplayTimeCount);
    FUZZ_CHECK(record[6] < kLevelMeterOnCount);
    FUZZ_CHECK(record[7] < kLevelMeterTypeCount);
    FUZZ_CHECK(record[8] < kPeakModeCount);
    const int screen = record[329];
    FUZZ_CHECK(screen == kScreenMain || screen == kScreenMenu || screen == kScreenEditor ||
               screen == kScreenCredit);
    // Byte 330, the view within the screen, is stored as the screen commands
    // computed it and held within 0..1 when it is loaded.
    // The edit page survives a switch to Y-Format, which edits page 0 whatever
    // it holds; loading a Y-Format record sets it to 0.
    FUZZ_CHECK(record[331] < kPageCount);
}

} // namespace lumipane::fuzz
