#pragma once
// Roland data-set messages (F0 41 device model 12, address and data, checksum, F7)
// carry a checksum over their address and data, and a module that checks it ignores
// a message whose checksum is wrong. The tools keep such a message as it was written
// and play it as it is, but say so: one finding per file, where the first one is.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lumipane::tools {

// The checksum a Roland data set `message` (F0 to F7) should carry, or -1 when the
// message is no Roland data set.
int rolandChecksumDue(std::span<const std::uint8_t> message);

class ChecksumFindings {
  public:
    // `unit` names what a place counts in the report ("line", "message").
    explicit ChecksumFindings(const char* unit) : unit(unit) {}

    // Checks `message`; `place()` names where it is ("line 3") and is asked only for
    // the first message whose checksum is wrong.
    template <class Place> void check(std::span<const std::uint8_t> message, Place&& place) {
        const int due = rolandChecksumDue(message);
        if (due < 0 || message[message.size() - 2] == due)
            return;
        if (count++ == 0) {
            firstPlace = place();
            firstGiven = message[message.size() - 2];
            firstDue = std::uint8_t(due);
        }
    }

    bool any() const { return count > 0; }
    // "line 3: checksum 00 instead of 55 ..." with the number of further ones; empty
    // when every checksum was right.
    std::string report() const;

  private:
    const char* unit;
    std::size_t count = 0;
    std::string firstPlace;
    std::uint8_t firstGiven = 0;
    std::uint8_t firstDue = 0;
};

} // namespace lumipane::tools
