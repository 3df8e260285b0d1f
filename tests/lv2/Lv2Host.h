#pragma once
// A small LV2 host for the tests, on lilv: the system's LV2 vocabularies
// and the built LUMIPANE.lv2 bundle in one world, a URID map, and instances
// run block by block with an atom sequence of MIDI events.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include "DisplayEngine.h"

namespace lumipane::test {

class UridMap {
  public:
    UridMap();
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* mapFeatureData() { return &mapData; }
    LV2_URID_Unmap* unmapFeatureData() { return &unmapData; }

  private:
    std::vector<std::string> uris;
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};

class Lv2World {
  public:
    Lv2World();
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* world() { return lilvWorld; }
    // The plug-in from the built bundle; null when lilv did not find it.
    const LilvPlugin* plugin() const { return lumipane; }
    UridMap& urids() { return uridMap; }
    // urid:map and urid:unmap, null-terminated.
    const LV2_Feature* const* features() const { return featureList; }

  private:
    LilvWorld* lilvWorld;
    const LilvPlugin* lumipane = nullptr;
    UridMap uridMap;
    LV2_Feature mapFeature;
    LV2_Feature unmapFeature;
    const LV2_Feature* featureList[3];
};

class Lv2Plugin {
  public:
    explicit Lv2Plugin(Lv2World& world, double sampleRate = 44100.0, int maxBlock = 512);
    ~Lv2Plugin();
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    LilvInstance* instance() { return lilvInstance; }

    // Queues one MIDI message (or any atom of `type`, 0 for a MIDI event) for the next run.
    void addMidi(int frame, const std::vector<uint8_t>& bytes, LV2_URID type = 0);
    // Runs one block with the queued events and empties the queue.
    void run(int samples);
    const float* output(int channel) const { return outputs[channel].data(); }
    // The types of the objects the last run sent on the notify port.
    const std::vector<std::string>& notifications() const { return notices; }
    // Points the MIDI port at a buffer of the test's own.
    void connectMidi(void* buffer);

    // The engine behind the handle, as a UI with instance access finds it.
    DisplayEngine& engine();

    // The record through the state interface, and a record handed back to it
    // with an atom type (0: atom:Chunk) or none at all.
    std::vector<uint8_t> saveRecord();
    int restoreRecord(const std::vector<uint8_t>& record, LV2_URID type = 0);
    int restoreNothing();

  private:
    Lv2World& host;
    LilvInstance* lilvInstance = nullptr;
    std::vector<uint64_t> sequence; // 8-byte aligned, as atoms must be
    size_t used = 0;
    std::vector<uint64_t> notify;
    std::vector<std::string> notices;
    std::vector<std::vector<float>> outputs;
};

} // namespace lumipane::test
