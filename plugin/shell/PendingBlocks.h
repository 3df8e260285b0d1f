#pragma once
// The processor's fixed-size store of the block input that arrives while the
// UI thread holds the engine: each block's parameter changes and its note-on
// and SysEx events, copied out of the host's lists into the engine's own
// types, to be run in order at the start of the next block that gets the
// lock. Nothing here allocates after construction.

#include <cstdint>

#include "BlockStep.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace lumipane {

class PendingBlocks {
  public:
    // 512 blocks of 32 samples are 0.37 s at 44.1 kHz.
    static constexpr int kMaxBlocks = 512;
    static constexpr int kMaxChanges = 1024;
    static constexpr int kMaxEvents = 4096;
    static constexpr int kMaxSysexBytes = 64 * 1024;

    // Copies the block's lists. Bypass is settled here (see
    // readParameterChanges) and not stored. Returns true when `bypass` changed.
    //
    // Once every block slot is taken, a block is appended to the last one: its
    // events follow at offsets shifted by the samples stored before them and
    // its parameter changes become events at its start, so order and timing
    // stay as the host sent them. Only what no longer fits the event, change
    // or SysEx pools is dropped.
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
    bool appendToLast(Steinberg::Vst::ProcessData& data, int32_t samples, bool& bypass);
    // Copies the list's events into `block`. `appended` events belong to a
    // later block of `samples` samples that starts `shift` samples into this one.
    void recordEvents(Steinberg::Vst::IEventList& list, StoredBlock& block, bool appended,
                      int32_t shift, int32_t samples);

    StoredBlock blockTable[kMaxBlocks];
    ParameterChange changeTable[kMaxChanges];
    EngineEvent eventTable[kMaxEvents];
    uint8_t sysexPool[kMaxSysexBytes];
    int blocks = 0, changes = 0, events = 0, sysexUsed = 0;
};

} // namespace lumipane
