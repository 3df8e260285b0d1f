// lumipane-demo: plays a short built-in sequence of notes and display
// messages through the display engine and prints the LCD at a few moments:
// the text line, then either the dot page or the level bars with peak marks.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BlockStep.h"
#include "DisplayEngine.h"
#include "FrameCapture.h"
#include "SysexCodec.h"

namespace {

using namespace lumipane;
using Bytes = std::vector<uint8_t>;

constexpr float kSampleRate = 44100.0f;
constexpr int32_t kBlockSize = 512;

// Truncates toward zero: 0.5 s is sample 22050.
int32_t atSeconds(double seconds) {
    return int32_t(seconds * kSampleRate);
}

// An R-Format display text message (device 17), F0 first.
Bytes textMessage(const std::string& text) {
    // The checksum covers the bytes from index 5, the address and the text, and is followed by F7.
    Bytes m = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00};
    m.insert(m.end(), text.begin(), text.end());
    m.push_back(rolandChecksum(m.data() + 5, int32_t(m.size() - 5)));
    m.push_back(0xF7);
    return m;
}

// A dot-page message for `page`, built by the engine's own encoder.
Bytes pageMessage(int32_t page, const uint32_t (&rows)[kPageRows]) {
    // Only the edited page is filled; encodePageMessage writes the message for scratch.editPage
    // into pageMessage.
    DisplayEngine scratch;
    scratch.editPage = page;
    for (int r = 0; r < kPageRows; ++r)
        scratch.dotPages[page][r] = rows[r];
    encodePageMessage(scratch);
    return Bytes(scratch.pageMessage, scratch.pageMessage + kPageMessageSize);
}

// Display-page message: show page index `page`.
Bytes showPageMessage(uint8_t page) {
    // The checksum covers the four bytes from index 5: the three address bytes and the page.
    Bytes m = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x20, 0x00, page};
    m.push_back(rolandChecksum(m.data() + 5, 4));
    m.push_back(0xF7);
    return m;
}

constexpr uint32_t kSmiley[kPageRows] = {
    0x07E0, 0x1818, 0x2004, 0x4002, 0x4C32, 0x8C31, 0x8001, 0x8001,
    0x8001, 0x9009, 0x8811, 0x47E2, 0x4002, 0x2004, 0x1818, 0x07E0,
};
constexpr uint32_t kNote[kPageRows] = {
    0x0000, 0x01F8, 0x01F8, 0x0108, 0x0108, 0x0108, 0x0108, 0x0108,
    0x0108, 0x0108, 0x0738, 0x0F78, 0x0F78, 0x0630, 0x0000, 0x0000,
};

// sample counts from the start of the run; the main loop makes it relative to each block.
struct TimedEvent {
    int32_t sample;
    EngineEvent event;
};

struct Moment {
    double seconds;
    const char* caption;
};

void printFrame(const DisplayFrame& frame, double seconds, const char* caption) {
    std::printf("\n== %.2f s: %s\n", seconds, caption);
    // The text line has a fixed length; nul bytes print as spaces to keep the brackets aligned.
    std::string text(frame.text, kTextLineLength);
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    std::printf("   [%s]\n", text.c_str());
    if (frame.shownPage >= 0) {
        // shownPage counts from 0 and is printed from 1; a negative value means the bars are
        // shown.
        std::printf("   dot page %d\n", frame.shownPage + 1);
        for (uint32_t row : frame.rows) {
            std::string line;
            for (int column = 0; column < 16; ++column)
                line += (row >> (15 - column) & 1u) != 0 ? "##" : " .";
            std::printf("   %s\n", line.c_str());
        }
        return;
    }
    std::printf("   level bars (parts 1..16)\n");
    // Rows print from height 15 down to 1. A column is filled where the bar reaches the row, and a
    // peak mark shows only where the bar is lower.
    for (int height = 15; height >= 1; --height) {
        std::string line;
        for (int c = 0; c < kChannelCount; ++c) {
            if (frame.bars[c] >= height)
                line += " #";
            else if (frame.peaks[c] == height)
                line += " -";
            else
                line += " .";
        }
        std::printf("  %s\n", line.c_str());
    }
}

} // namespace

int main() {
    DisplayEngine engine;
    setSampleRate(engine, kSampleRate);
    engine.peakMode = 1;
    engine.editorOpen = true;

    const Bytes held = textMessage("LUMIPANE");
    const Bytes scrolled = textMessage("DISPLAY MESSAGES FROM ANY SEQUENCE");
    const Bytes smiley = pageMessage(0, kSmiley);
    const Bytes note = pageMessage(1, kNote);
    const Bytes showNote = showPageMessage(1);

    std::vector<TimedEvent> events;
    auto sysexAt = [&](double seconds, const Bytes& m) {
        events.push_back({atSeconds(seconds),
                          {EngineEventType::Sysex, 0, 0, 0.0f, m.data(), int32_t(m.size())}});
    };
    auto noteAt = [&](double seconds, int32_t channel, float velocity) {
        events.push_back(
            {atSeconds(seconds), {EngineEventType::NoteOn, 0, channel, velocity, nullptr, 0}});
    };
    // Eight beats 0.25 s apart, each part 10 ms after the one before, with velocity varying by
    // part and beat. For example, part 2 on beat 1 gives (2 + 3) % 16 = 5, so 0.1 + 0.15 = 0.25.
    for (int beat = 0; beat < 8; ++beat) {
        for (int c = 0; c < kChannelCount; ++c)
            noteAt(0.25 * beat + 0.01 * c, c, 0.1f + 0.03f * float((c + 3 * beat) % 16));
    }
    sysexAt(0.5, held);
    sysexAt(4.0, scrolled);
    sysexAt(9.0, smiley);
    sysexAt(9.5, note);
    sysexAt(11.0, showNote);
    // Stable, so events on the same sample keep the order they were added in.
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.sample < b.sample; });

    // Program 41 "Violin :" on the first channel, from the start.
    const ParameterChange violin{channelParameterId(0, kProgramChangeController), 40.0 / 127.0};

    const Moment moments[] = {
        {0.30, "notes on all parts, program change"},
        {1.00, "a held text"},
        {2.20, "bars falling, peak marks holding"},
        {5.10, "a scrolling text"},
        {7.50, "the scroll further on"},
        {9.20, "dot page 1 shown on arrival"},
        {11.50, "dot page 2 shown by a display-page message"},
        {16.00, "back to the bars after the display time"},
    };

    bool bypass = false;
    size_t nextEvent = 0;
    size_t nextMoment = 0;
    std::vector<EngineEvent> blockEvents;
    // Runs 512-sample blocks until every moment has been printed, which goes on well after the
    // last event.
    for (int32_t start = 0; nextMoment < std::size(moments); start += kBlockSize) {
        blockEvents.clear();
        // Events are taken by the block they fall in, with offsets relative to the block's start.
        for (; nextEvent < events.size() && events[nextEvent].sample < start + kBlockSize;
             ++nextEvent) {
            EngineEvent event = events[nextEvent].event;
            event.sampleOffset = events[nextEvent].sample - start;
            blockEvents.push_back(event);
        }
        // The program change goes only with the first block.
        const BlockInput block{start == 0 ? &violin : nullptr, start == 0 ? 1 : 0,
                               blockEvents.data(), int32_t(blockEvents.size()), kBlockSize};
        runBlock(engine, block, bypass);
        // Time is taken at the block's end, so a moment prints at the first block that ends at or
        // after it. For example, 0.30 s is sample 13230, reached by the block ending at sample
        // 13312. At most one moment prints per block.
        const double now = double(start + kBlockSize) / kSampleRate;
        if (now >= moments[nextMoment].seconds) {
            captureDisplayFrame(engine);
            // framesWritten - 1 is the frame just captured; the mask wraps it into the ring.
            const DisplayFrame& frame =
                engine.frameRing[(engine.framesWritten - 1) & engine.frameRingMask];
            printFrame(frame, now, moments[nextMoment].caption);
            ++nextMoment;
        }
    }
    return 0;
}
