/*
 * Turns timed pictures into pages. Each picture refreshes the cell grid. Without a rate cap, the
 * grid is quantised to dots at once. With a cap, the grids are summed into the current time slot
 * until a frame of a later slot, or finish(), hands on their mean. The cells, the steady dots and
 * the pixel count carry over between calls, so pictures must come in time order and finish() must
 * follow the last one.
 */
#include "FrameStream.h"

#include <algorithm>
#include <cmath>

namespace dotframes {

std::int64_t rateSlot(std::int64_t startMicros, double framesPerSecond) {
    // The small allowance keeps a frame that starts exactly on a slot's edge (up to
    // rounding of its microseconds) in that slot.
    return std::int64_t(std::floor(double(startMicros) * framesPerSecond / 1e6 + 1e-6));
}

std::int64_t slotStartMicros(std::int64_t slot, double framesPerSecond) {
    return std::llround(double(slot) * 1e6 / framesPerSecond);
}

FrameStream::FrameStream(const StreamOptions& options, PageHandler onPage)
    : options(options), onPage(std::move(onPage)), steady(float(options.steadyMargin) / 255.0f) {}

bool FrameStream::emit(const Cells& cells, std::int64_t startMicros, std::string& error) {
    PageFrame page;
    page.rows = quantiseCells(cells, options.quantise);
    if (options.steadyMargin > 0)
        page.rows = steady.apply(page.rows, cells);
    page.startMicros = startMicros;
    return onPage(page, error);
}

bool FrameStream::addPicture(const TimedPicture& frame, std::string& error) {
    end = std::max(end, frame.startMicros + frame.durationMicros);
    const Picture& picture = frame.picture;
    // Only the changed area is redrawn when the picture reports one and has the same size as the
    // previous cells. Otherwise every cell is rebuilt.
    const bool sameScreen = picture.changed && cellsWidth == picture.width &&
                            cellsHeight == picture.height && picture.width > 0;
    refreshCells(lastCells, picture, options.fit, options.quantise.invert, options.dot,
                 sameScreen ? &*picture.changed : nullptr, pixelsReadSoFar);
    cellsWidth = picture.width;
    cellsHeight = picture.height;
    if (options.maxFramesPerSecond <= 0)
        return emit(lastCells, frame.startMicros, error);

    const std::int64_t frameSlot = rateSlot(frame.startMicros, options.maxFramesPerSecond);
    // A frame from a new slot first hands on the mean of the old slot. A failure there stops the
    // picture from being added.
    if (frameSlot != slot && slotFrames > 0 && !finish(error))
        return false;
    slot = frameSlot;
    for (std::size_t i = 0; i < lastCells.size(); ++i)
        slotSum[i] += lastCells[i];
    ++slotFrames;
    return true;
}

bool FrameStream::finish(std::string& error) {
    if (slotFrames == 0)
        return true;
    Cells merged;
    // Each cell becomes the mean ink of the slot's frames. The page is stamped with the slot's
    // start, not with its first frame's start.
    for (std::size_t i = 0; i < merged.size(); ++i)
        merged[i] = slotSum[i] / float(slotFrames);
    slotSum = {};
    slotFrames = 0;
    return emit(merged, slotStartMicros(slot, options.maxFramesPerSecond), error);
}

} // namespace dotframes
