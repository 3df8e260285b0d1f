#pragma once
// The fixed-size store of the block input that arrives while the UI thread
// holds the engine, for both editions: each block's events in the engine's
// types, parameter changes among them at their offsets, with copies of their
// SysEx bytes and changes (the host reuses its buffers for the next block), to
// be run in order before the next block that gets the lock. Nothing here
// allocates after construction.

#include <cstdint>

#include "BlockStep.h"

namespace lumipane {

class DeferredInput {
  public:
    // 512 blocks of 32 samples are 0.37 s at 44.1 kHz.
    static constexpr int kMaxBlocks = 512;
    static constexpr int kMaxEvents = 4096;
    static constexpr int kMaxSysexBytes = 64 * 1024;

    // Starts storing a block of `samples` samples. Once every block slot is
    // taken, the block is appended to the last one: its events follow at
    // offsets shifted by the samples stored before them, so order and timing
    // stay as the host sent them.
    void beginBlock(int32_t samples);
    // Copies one event of the block begun last, its offset held to that block
    // as the engine would hold it; dropped only when the event or SysEx pool
    // is full.
    void add(const EngineEvent& event);

    int blockCount() const { return blocks; }
    // The engine's input for stored block `index`; valid until clear.
    BlockInput block(int index) const;

    void clear() { blocks = events = sysexUsed = 0; }

  private:
    struct StoredBlock {
        int32_t sampleCount;
        int32_t firstEvent, eventCount;
    };

    StoredBlock blockTable[kMaxBlocks];
    EngineEvent eventTable[kMaxEvents];
    // One change per event at most: event i's change lives at changeTable[i].
    ParameterChange changeTable[kMaxEvents];
    uint8_t sysexPool[kMaxSysexBytes];
    int blocks = 0, events = 0, sysexUsed = 0;
    // Offset added to the events of the block now being stored.
    int32_t shift = 0;
};

} // namespace lumipane
