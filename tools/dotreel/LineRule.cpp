#include "LineRule.h"

namespace dotreel {

std::optional<std::vector<std::uint8_t>> readLineMessage(std::string_view line) {
    std::optional<std::vector<std::uint8_t>> message;
    const auto keep = [&](std::span<const std::uint8_t> bytes) {
        // A line feed inside the text would start a second line; only the first counts.
        if (!message)
            message.emplace(bytes.begin(), bytes.end());
    };
    LineScan scan;
    scanText(scan, line, keep);
    finishText(scan, keep);
    return message;
}

} // namespace dotreel
