/*
 * Measures a stream of pages against a MIDI cable and a module's pace. The constructor derives the
 * least interval between frames from the bytes per frame and, for R-Format, the data-set gaps.
 * addPage is called once per page in time order and counts the intervals shorter than that; report
 * and warn read the totals afterwards.
 */
#include "Bandwidth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PageOutput.h"

namespace dotframes {
namespace {

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Thousands separated by commas, as people write byte counts.
std::string grouped(std::int64_t value) {
    // Inserts a comma where the digits left to write are a multiple of three: 1234567 becomes
    // 1,234,567. A minus sign takes none, so -123 stays -123.
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-')
            text += ',';
        text += digits[i];
    }
    return text;
}

} // namespace

BandwidthMeter::BandwidthMeter(MessageFormat format, std::size_t bytesPerFrame)
    : format(format), bytesPerFrame(bytesPerFrame) {
    // Cable time rounded up to whole microseconds; 100 bytes a frame take 100 × 1e6 / 3125 = 32000
    // µs. The frame must leave room for the slower of the cable and the gaps.
    const auto cable = std::int64_t(std::ceil(double(bytesPerFrame) * 1e6 / kCableBytesPerSecond));
    // Two GS data sets a frame (page, then show), each followed by the gap.
    const std::int64_t gaps = format == MessageFormat::R ? 2 * kDataSetGapMicros : 0;
    minimumInterval = std::max(cable, gaps);
}

double BandwidthMeter::safeFramesPerSecond() const {
    // Rounds down to a tenth so the rate never beats the interval: 32000 µs gives 31.25 a second,
    // then 312.5, floored to 312, so 31.2.
    return std::floor(1e6 / double(minimumInterval) * 10.0) / 10.0;
}

void BandwidthMeter::addPage(std::int64_t startMicros) {
    // The first page only sets the start point; every later one measures its gap from the page
    // before. A shortest of -1 means no gap has been seen yet.
    if (count > 0) {
        const std::int64_t interval = startMicros - last;
        shortest = shortest < 0 ? interval : std::min(shortest, interval);
        if (interval < minimumInterval)
            ++tooSoon;
    }
    last = startMicros;
    ++count;
}

void BandwidthMeter::report(std::ostream& out, std::int64_t endMicros) const {
    if (count == 1) {
        // A still picture has no rate to speak of.
        out << "1 page, " << bytesPerFrame << " bytes ("
            << (format == MessageFormat::R ? "page and show message" : "bitmap message") << ")\n";
        return;
    }
    // The span is held to at least 1 µs, so an end at 0 does not divide by zero.
    const double seconds = double(std::max<std::int64_t>(endMicros, 1)) / 1e6;
    const double rate = double(count) / seconds;
    const double bytesPerSecond = rate * double(bytesPerFrame);
    out << count << (count == 1 ? " page" : " pages") << " over " << fixed(seconds, 2) << " s ("
        << fixed(rate, 1) << " a second), " << bytesPerFrame << " bytes each ("
        << (format == MessageFormat::R ? "page and show message" : "bitmap message")
        << "): " << grouped(std::llround(bytesPerSecond)) << " bytes/s, "
        << std::llround(100.0 * bytesPerSecond / kCableBytesPerSecond)
        << "% of a MIDI cable's 3,125\n";
}

// Returns whether a warning was written, so the caller can tell a stream that keeps up from one
// that does not.
bool BandwidthMeter::warn(std::ostream& errors) const {
    if (tooSoon == 0)
        return false;
    errors << "dotframes: warning: " << tooSoon << " of " << count << " pages come sooner than "
           << fixed(double(minimumInterval) / 1000.0, 1)
           << " ms after the one before (shortest gap " << fixed(double(shortest) / 1000.0, 1)
           << " ms); ";
    if (format == MessageFormat::R)
        errors << "a GS module needs 40 ms after each data set, a page and its show message";
    else
        errors << "a MIDI cable carries " << bytesPerFrame << " bytes in that time";
    errors << ", so the display falls behind. --max-fps " << fixed(safeFramesPerSecond(), 1)
           << " merges frames evenly to keep up\n";
    return true;
}

} // namespace dotframes
