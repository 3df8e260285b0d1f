/*
 * Counts the lit dots of each page as it arrives and, once the run ends, turns the counts into
 * FillWatch's warning. addPage must be called in time order, because each call closes the previous
 * page's span and weights its lit count by how long it showed. The two flags stay true only while
 * every page so far was wholly dark or wholly lit.
 */
#include "FillHint.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace dotframes {

void FillWatch::addPage(const PageRows& rows, std::int64_t startMicros) {
    int lit = 0;
    for (const std::uint32_t row : rows) {
        // Only the low 16 bits of a row hold dots, so any higher bits are masked off before
        // counting and before the empty and full tests.
        lit += std::popcount(row & 0xFFFFu);
        allEmpty = allEmpty && (row & 0xFFFFu) == 0;
        allFull = allFull && (row & 0xFFFFu) == 0xFFFFu;
    }
    // The first page only marks the start. Each later page charges the previous page's count for
    // the time until this one. For example, 100 dots shown from 0 to 40000 µs add 4,000,000.
    if (pages == 0)
        firstStart = startMicros;
    else
        litMicros += double(lastLit) * double(startMicros - lastStart);
    lastStart = startMicros;
    lastLit = lit;
    ++pages;
}

std::string FillWatch::warning(std::int64_t endMicros, bool inverted) const {
    if (pages == 0)
        return {};
    const char* const hint = inverted ? "; without --invert the dark pixels light the dots"
                                      : "; --invert lights the light pixels instead";
    // Without --invert, dark pixels light the dots.
    const auto why = [&](bool full) {
        return full != inverted ? " (a dark picture does that)"
                                : " (a light picture on a transparent or light ground does that)";
    };
    // A wholly empty or wholly full run is reported even for a single page, ahead of the checks on
    // the time span.
    if (allEmpty || allFull)
        return std::string(pages == 1 ? "the page" : "every page") +
               (allEmpty ? " is empty: no dot is lit" : " is full: every dot is lit") +
               why(allFull) + hint;
    const std::int64_t span = endMicros - firstStart;
    if (pages == 1 || span <= 0)
        return {};
    // The last page is charged up to the end, never for negative time. The sum is then divided by
    // the whole span to give the average number of lit dots.
    const double average =
        (litMicros + double(lastLit) * double(std::max<std::int64_t>(endMicros - lastStart, 0))) /
        double(span);
    const bool full = average >= kNearlyFullDots;
    if (!full && average > kNearlyEmptyDots)
        return {};
    char text[96];
    std::snprintf(text, sizeof text, "%ld of %d dots lit on average over %.1f s",
                  std::lround(average), kDots * kDots, double(span) / 1e6);
    return std::string("the pages are nearly ") + (full ? "full: " : "empty: ") + text + why(full) +
           hint;
}

} // namespace dotframes
