// Blocks of MIDI input through the engine's block step: note-ons, parameter
// changes and SysEx of any length and content, in both formats and with
// several device numbers, with the record's invariants checked after every
// block and every editor tick.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <vector>

#include "BlockStep.h"
#include "FrameCapture.h"
#include "FuzzSupport.h"
#include "SysexCodec.h"

using namespace lumipane;
using namespace lumipane::fuzz;

namespace {

// Device numbers handed to setDeviceId: -1, values inside both formats' ranges, and 16 and 31,
// which lie past the Y-Format range. checkEngine after the first block requires the stored number
// to be within -1..31 for R-Format and -1..15 for Y-Format, whichever format was picked.
constexpr std::array<int8_t, 6> kDeviceIds = {-1, 0, 5, 15, 16, 31};
// One rate per input, from 8000 up to 384000, with the common rates between them.
constexpr std::array<float, 5> kSampleRates = {44100.0f, 48000.0f, 96000.0f, 8000.0f, 384000.0f};
// The ids a change may carry: four channel parameters built by channelParameterId, the bypass id,
// kChannelParameterBase with 0xFFFF00 or'd in, and 0. Half of the changes instead take any 32-bit
// id.
constexpr std::array<uint32_t, 7> kChangeIds = {channelParameterId(0, kVolumeController),
                                                channelParameterId(9, kExpressionController),
                                                channelParameterId(15, kProgramChangeController),
                                                channelParameterId(3, 64),
                                                kBypassParameterId,
                                                kChannelParameterBase | 0xFFFF00u,
                                                0u};

// Half the time a value in 0..1, otherwise any double. The record must still pass checkEngine,
// which wants every channel gain and part level finite and within 0..1.
double changeValue(FuzzedDataProvider& data) {
    if (data.ConsumeBool())
        return data.ConsumeProbability<double>();
    return data.ConsumeFloatingPoint<double>(); // NaN, infinities and huge values included
}

// The same page range that checkEngine asks of the record, and every channel's bar and peak within
// 0..15.
void checkFrame(const DisplayFrame& frame) {
    FUZZ_CHECK(frame.shownPage >= -1 && frame.shownPage < kPageCount);
    for (int c = 0; c < kChannelCount; ++c) {
        FUZZ_CHECK(frame.bars[c] >= 0 && frame.bars[c] <= 15);
        FUZZ_CHECK(frame.peaks[c] >= 0 && frame.peaks[c] <= 15);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    // A fresh record for every input, so nothing carries over from one input to the next.
    DisplayEngine engine;
    engine.sysexFormat = data.ConsumeBool() ? SysexFormat::YFormat : SysexFormat::RFormat;
    setDeviceId(engine, data.PickValueInArray(kDeviceIds));
    setSampleRate(engine, data.PickValueInArray(kSampleRates));
    setDisplayTimeIndex(engine, data.ConsumeIntegralInRange<int32_t>(0, 15));
    engine.peakMode = data.ConsumeIntegralInRange<int32_t>(0, 3);
    engine.editorOpen = data.ConsumeBool();
    // Starts off and is handed to every runBlock call of this input.
    bool bypass = false;

    std::vector<std::vector<uint8_t>> messages;
    std::vector<ParameterChange> changes;
    std::vector<ParameterChange> inlineChanges;
    std::vector<EngineEvent> events;
    // One block per pass until the input is used up. The vectors are cleared but keep their
    // storage from block to block.
    while (data.remaining_bytes() > 0) {
        messages.clear();
        changes.clear();
        inlineChanges.clear();
        events.clear();
        // May be negative, down to -64, as well as far longer than any event offset range below.
        const int32_t sampleCount = data.ConsumeIntegralInRange<int32_t>(-64, 8192);
        const int changeCount = data.ConsumeIntegralInRange(0, 8);
        for (int i = 0; i < changeCount; ++i)
            changes.push_back({data.ConsumeBool() ? data.PickValueInArray(kChangeIds)
                                                  : data.ConsumeIntegral<uint32_t>(),
                               changeValue(data)});
        const int eventCount = data.ConsumeIntegralInRange(0, 24);
        // Each event adds at most one inline change, so after this reserve push_back never
        // reallocates and every `&inlineChanges.back()` taken below stays valid for the whole
        // block.
        inlineChanges.reserve(size_t(eventCount));
        for (int i = 0; i < eventCount && data.remaining_bytes() > 0; ++i) {
            EngineEvent event{};
            // Either any int32, so it may be negative or far past sampleCount, or within 0..8192.
            event.sampleOffset = data.ConsumeBool() ? data.ConsumeIntegral<int32_t>()
                                                    : data.ConsumeIntegralInRange(0, 8192);
            switch (data.ConsumeIntegralInRange(0, 3)) {
            case 0:
                event.type = EngineEventType::NoteOn;
                // Runs from -2 to 17, a few values past 0..15 on each side.
                event.channel = data.ConsumeIntegralInRange(-2, 17);
                event.velocity = data.ConsumeBool() ? data.ConsumeProbability<float>()
                                                    : data.ConsumeFloatingPoint<float>();
                break;
            case 1:
                inlineChanges.push_back({data.PickValueInArray(kChangeIds), changeValue(data)});
                event.type = EngineEventType::Change;
                event.change = &inlineChanges.back();
                break;
            default: {
                // A SysEx message: F0 and the rest as the fuzzer chose it.
                std::vector<uint8_t> message{0xF0};
                // A length of 0 leaves the message as F0 alone. ConsumeBytes may also return fewer
                // bytes when the input runs short.
                const size_t length = data.ConsumeIntegralInRange<size_t>(0, 300);
                const std::vector<uint8_t> rest = data.ConsumeBytes<uint8_t>(length);
                message.insert(message.end(), rest.begin(), rest.end());
                messages.push_back(std::move(message));
                event.type = EngineEventType::Sysex;
                // Only provisional: a later push_back into `messages` can reallocate it, which is
                // why the loop after the events sets these pointers again.
                event.bytes = messages.back().data();
                event.size = int32_t(messages.back().size());
                break;
            }
            }
            events.push_back(event);
        }
        // `messages` may have moved its elements; point the events at the final copies.
        for (size_t i = 0, m = 0; i < events.size(); ++i)
            if (events[i].type == EngineEventType::Sysex)
                events[i].bytes = messages[m++].data();

        // With no changes, the block sometimes carries a null pointer and sometimes the empty
        // vector's data, always with a count of 0.
        const BlockInput block{changes.empty() && data.ConsumeBool() ? nullptr : changes.data(),
                               int32_t(changes.size()), events.data(), int32_t(events.size()),
                               sampleCount};
        runBlock(engine, block, bypass);
        // Run after every block, since each block may change the record.
        checkEngine(engine);

        // The editor's tick: a frame into the ring, sometimes read back.
        if (engine.editorOpen && data.ConsumeBool()) {
            // Taken before captureDisplayFrame from the write count and the mask. With 9 frames
            // written and a mask of 7, for example, the slot is 1.
            const int32_t slot = engine.framesWritten & engine.frameRingMask;
            captureDisplayFrame(engine);
            checkFrame(engine.frameRing[slot]);
            if (data.ConsumeBool())
                engine.framesRead = engine.framesWritten;
            checkEngine(engine);
        }
    }
    return 0;
}
