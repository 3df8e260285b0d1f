#pragma once

// The reading rule for one line of hex text: the upper-case pairs of the line,
// F0 first, data bytes below 80H, cut at the first high data byte or ended by F7.
// The scanner is fed the text in chunks of any size and keeps only the current
// line's bytes, so a file (or a single line) of any length reads in constant memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dotreel {

// Pairs after this many on one line are not read; it bounds every message.
inline constexpr std::size_t kMessageCapacity = 256;

inline constexpr std::uint8_t kSysexStart = 0xF0;
inline constexpr std::uint8_t kSysexEnd = 0xF7;

// Where the scanner stands within the current line.
enum class LinePhase : std::uint8_t {
    Reading, // collecting pairs; nothing decided yet
    Skipping // the line is decided (written or refused); wait for its line feed
};

struct LineScan {
    std::array<std::uint8_t, kMessageCapacity> bytes{};
    std::size_t pairCount = 0;
    // Value of an upper-case digit whose partner may follow, or -1.
    int pendingDigit = -1;
    LinePhase phase = LinePhase::Reading;
    // The line being read, counted from 1.
    std::size_t lineNumber = 1;
};

namespace detail {

// Upper-case hexadecimal digit values; -1 for every other byte, lower-case included.
inline constexpr std::array<std::int8_t, 256> kDigitValue = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = static_cast<std::int8_t>(c - 'A' + 10);
    return table;
}();

template <class OnMessage>
void acceptPair(LineScan& scan, std::uint8_t byte, OnMessage& onMessage) {
    const std::size_t index = scan.pairCount;
    if ((index == 0 && byte != kSysexStart) || (index == 1 && byte > 0x7F)) {
        scan.phase = LinePhase::Skipping;
        return;
    }
    if (index >= 2 && scan.bytes[index - 1] > 0x7F) {
        // The previous data byte was high and is not the line's last pair: it ends the
        // message and becomes F7; the rest of the line is dropped.
        scan.bytes[index - 1] = kSysexEnd;
        onMessage(std::span<const std::uint8_t>(scan.bytes.data(), index));
        scan.phase = LinePhase::Skipping;
        return;
    }
    scan.bytes[index] = byte;
    scan.pairCount = index + 1;
    if (scan.pairCount == kMessageCapacity) {
        // No further pair is read, so this byte is the line's last.
        if (byte == kSysexEnd)
            onMessage(std::span<const std::uint8_t>(scan.bytes.data(), kMessageCapacity));
        scan.phase = LinePhase::Skipping;
    }
}

// The line's pairs are all read: it stands if it has three or more and ends with F7.
template <class OnMessage> void closeLine(LineScan& scan, OnMessage& onMessage) {
    if (scan.phase == LinePhase::Reading && scan.pairCount >= 3 &&
        scan.bytes[scan.pairCount - 1] == kSysexEnd)
        onMessage(std::span<const std::uint8_t>(scan.bytes.data(), scan.pairCount));
    scan.pairCount = 0;
    scan.pendingDigit = -1;
    scan.phase = LinePhase::Reading;
    ++scan.lineNumber;
}

} // namespace detail

// Feeds the next piece of text; calls onMessage(span of the message bytes, F0 to F7)
// for every line accepted within it. The span is valid only during the call.
template <class OnMessage>
void scanText(LineScan& scan, std::string_view text, OnMessage&& onMessage) {
    const char* cursor = text.data();
    const char* const end = cursor + text.size();
    while (cursor != end) {
        if (scan.phase == LinePhase::Skipping) {
            const void* lineFeed =
                std::memchr(cursor, '\n', static_cast<std::size_t>(end - cursor));
            if (lineFeed == nullptr)
                return;
            cursor = static_cast<const char*>(lineFeed) + 1;
            detail::closeLine(scan, onMessage);
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(*cursor++);
        const int digit = detail::kDigitValue[c];
        if (digit >= 0) {
            if (scan.pendingDigit < 0) {
                scan.pendingDigit = digit;
            } else {
                const auto byte = static_cast<std::uint8_t>(scan.pendingDigit * 16 + digit);
                scan.pendingDigit = -1;
                detail::acceptPair(scan, byte, onMessage);
            }
        } else if (c == '\n') {
            detail::closeLine(scan, onMessage);
        } else {
            scan.pendingDigit = -1;
        }
    }
}

// Ends the text: the last line needs no line feed.
template <class OnMessage> void finishText(LineScan& scan, OnMessage&& onMessage) {
    detail::closeLine(scan, onMessage);
}

// The message one line yields, or nothing when the line is refused.
std::optional<std::vector<std::uint8_t>> readLineMessage(std::string_view line);

} // namespace dotreel
