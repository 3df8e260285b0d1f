#pragma once
// The road from pictures to pages: each picture becomes cells of ink, frames that
// come faster than a chosen rate are merged into one, the cells become dots, and
// steady dots hold still. Pages are handed on as they are made.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Dither.h"
#include "FrameSource.h"
#include "PageCells.h"

namespace dotframes {

struct PageFrame {
    PageRows rows{};
    std::int64_t startMicros = 0;
};

struct StreamOptions {
    FitMode fit = FitMode::Fit;
    DotShape dot = kDisplayDot;
    QuantiseOptions quantise;
    // Anti-shimmer margin in 255ths of full ink; 0 leaves every dot free.
    int steadyMargin = 0;
    // At most this many pages a second, frames in between merged; 0: every frame.
    double maxFramesPerSecond = 0;
};

class FrameStream {
  public:
    // `onPage` receives every page; returning false (with a reason) stops the stream.
    using PageHandler = std::function<bool(const PageFrame&, std::string& error)>;

    FrameStream(const StreamOptions& options, PageHandler onPage);

    bool addPicture(const TimedPicture& frame, std::string& error);
    // Hands on a page still being merged. The animation ends at endMicros().
    bool finish(std::string& error);
    std::int64_t endMicros() const { return end; }
    // Pixels read to make cells so far: a frame that changes a small part of a large
    // picture costs the pixels under the dots it touches, not the whole picture.
    std::int64_t pixelsRead() const { return pixelsReadSoFar; }

  private:
    bool emit(const Cells& cells, std::int64_t startMicros, std::string& error);

    StreamOptions options;
    PageHandler onPage;
    SteadyDots steady;
    std::int64_t end = 0;
    // The cells of the last picture, kept for one that reports what it changed.
    Cells lastCells{};
    int cellsWidth = 0;
    int cellsHeight = 0;
    std::int64_t pixelsReadSoFar = 0;
    // Frames of the current --max-fps slot: the sum of their cells and how many.
    std::int64_t slot = -1;
    Cells slotSum{};
    int slotFrames = 0;
};

// The slot of a frame starting at `startMicros` and the time a slot's page starts.
std::int64_t rateSlot(std::int64_t startMicros, double framesPerSecond);
std::int64_t slotStartMicros(std::int64_t slot, double framesPerSecond);

} // namespace dotframes
