/*
 * Works out the checksum a Roland data set should carry, and turns a ChecksumFindings tally into
 * its one-line report.
 */
#include "SysexChecksum.h"

#include <cstdio>

namespace lumipane::tools {

int rolandChecksumDue(std::span<const std::uint8_t> message) {
    // F0 41 device model 12, a three-byte address, data, checksum, F7.
    constexpr std::size_t kAddressAt = 5;
    // Ten bytes: five of header, three of address, the checksum and F7, so a data set with no data
    // bytes still counts.
    constexpr std::size_t kShortest = kAddressAt + 3 + 2;
    if (message.size() < kShortest || message[0] != 0xF0 || message[1] != 0x41 ||
        message[4] != 0x12 || message.back() != 0xF7)
        return -1;
    unsigned sum = 0;
    // Sums from the address up to the byte before the checksum. For address 40 00 7F and data 00
    // the sum is 191; 191 % 128 = 63, and 128 - 63 = 65 (0x41). The outer % 128 turns a sum that
    // is a multiple of 128 into 0 rather than 128.
    for (std::size_t i = kAddressAt; i + 2 < message.size(); ++i)
        sum += message[i];
    return int((128 - sum % 128) % 128);
}

std::string ChecksumFindings::report() const {
    if (count == 0)
        return {};
    char text[160];
    std::snprintf(text, sizeof text,
                  "%s: checksum %02X instead of %02X, kept as written (a module that checks "
                  "checksums ignores the message)",
                  firstPlace.c_str(), unsigned(firstGiven), unsigned(firstDue));
    std::string line = text;
    // With three findings this appends "; 2 more lines like it" when the unit is "line".
    if (count > 1)
        line += "; " + std::to_string(count - 1) + " more " + unit + (count > 2 ? "s" : "") +
                " like it";
    return line;
}

} // namespace lumipane::tools
