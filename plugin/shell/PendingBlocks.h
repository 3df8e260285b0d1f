#pragma once
// The processor's fixed-size store of block input: each block's parameter
// changes and its note-on and SysEx events, copied out of the host's lists
// into the engine's own types, so that a block can run now or, when the
// engine is busy on the UI thread, at the start of the next block.
// Nothing here allocates after construction.

#include <cstdint>

#include "BlockStep.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace lumipane {

class PendingBlocks {
  public:
    static constexpr int kMaxBlocks = 16;
    static constexpr int kMaxChanges = 1024;
    static constexpr int kMaxEvents = 4096;
    static constexpr int kMaxSysexBytes = 64 * 1024;

    // Copies the block's lists. The bypass parameter is settled here and not
    // stored: a point of exactly 1.0 switches `bypass` on and ends the block's
    // change list, any other value switches it off. Returns true when
    // `bypass` changed.
    //
    // When the store is full the block's events that don't fit are dropped,
    // and when no block slot is left its samples are added to the last block,
    // so the display clocks keep time.
    bool record(Steinberg::Vst::ProcessData& data, bool& bypass);

    int blockCount() const { return blocks; }
    // The engine's input for stored block `index`; valid until clear.
    BlockInput block(int index) const;

    void clear() { blocks = changes = events = sysexUsed = 0; }

  private:
    struct StoredBlock {
        int32_t sampleCount;
        bool hasChanges, hasEvents;
        int32_t firstChange, changeCount;
        int32_t firstEvent, eventCount;
    };
    bool recordChanges(Steinberg::Vst::IParameterChanges* list, StoredBlock& block, bool& bypass);
    void recordEvents(Steinberg::Vst::IEventList* list, StoredBlock& block);

    StoredBlock blockTable[kMaxBlocks];
    ParameterChange changeTable[kMaxChanges];
    EngineEvent eventTable[kMaxEvents];
    uint8_t sysexPool[kMaxSysexBytes];
    int blocks = 0, changes = 0, events = 0, sysexUsed = 0;
};

} // namespace lumipane
