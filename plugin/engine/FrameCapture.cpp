#include "FrameCapture.h"

#include "SysexCodec.h"

namespace lumipane {

namespace {

// A display value 0..1+ as a row 0..16; anything that is not a positive
// number (NaN included) is row 0, and the float never reaches an int
// conversion out of range.
int32_t toRow(float scaled) {
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 16.0f)
        return 16;
    return int32_t(scaled);
}

void captureBars(const DisplayEngine& engine, DisplayFrame& frame) {
    const bool marks = engine.peakMode != 0;
    for (int c = 0; c < kChannelCount; ++c) {
        const int32_t bar = toRow(engine.partLevels[c] * engine.channels[c].gain * kBarScale);
        frame.bars[c] = bar > 15 ? 15 : bar;
        // A mark above the top row (a rising mark of peak mode 3) is not drawn.
        const int32_t peak = marks ? toRow(engine.peakLevels[c] * kBarScale) : 0;
        frame.peaks[c] = peak > 15 ? 0 : peak;
    }
}

} // namespace

void captureDisplayFrame(DisplayEngine& engine) {
    if (!engine.editorOpen || engine.frameRing == nullptr)
        return;
    DisplayFrame& frame = engine.frameRing[engine.framesWritten & engine.frameRingMask];
    engine.framesWritten += 1;

    int32_t page = engine.shownPage;
    if (page < -1 || page >= kPageCount)
        page = -1;
    const uint32_t changed = engine.pagesChanged;
    frame.shownPage = page;
    frame.pagesChanged = changed;
    // The editor's hex text follows a page that arrived by MIDI.
    const int32_t editPage = engine.editPage;
    if (editPage >= 0 && editPage < kPageCount && (changed >> editPage & 1u) != 0)
        encodePageMessage(engine);
    engine.pagesChanged = 0;

    if (page < 0) {
        captureBars(engine, frame);
    } else {
        for (int r = 0; r < kPageRows; ++r)
            frame.rows[r] = engine.dotPages[page][r];
    }

    int32_t window = engine.textWindowPos;
    if (window < 0 || window > kStripLength - kTextLineLength)
        window = 0;
    for (int i = 0; i < kTextLineLength; ++i)
        frame.text[i] = stripChar(engine, window + i);
}

} // namespace lumipane
