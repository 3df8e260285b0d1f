#pragma once
// Plays MIDI through each edition: the LV2 bundle through lilv, and the VST 3
// bundle through the VST 3 test host, with the MIDI turned into what a VST 3
// host delivers (note-on and SysEx events, MIDI-mapped parameter changes at
// their offsets). Cases of the shared table (DisplayCases.h) and the tables
// of both editions' own tests go through these.

#include <memory>
#include <string>
#include <vector>

#include "DisplayCases.h"
#include "Lv2Host.h"
#include "ParameterChanges.h"
#include "PluginHarness.h"

namespace lumipane::test {

// Queues one block's MIDI (the messages of `midi` in block `block`) for the next run.
inline void queueForLv2(Lv2Plugin& plugin, const std::vector<testsupport::TimedMidi>& midi,
                        int block) {
    for (const testsupport::TimedMidi& m : midi)
        if (m.block == block)
            plugin.addMidi(m.frame, m.bytes);
}

inline void queueForVst3(PluginHarness& plugin, const std::vector<testsupport::TimedMidi>& midi,
                         int block) {
    for (const testsupport::TimedMidi& m : midi) {
        if (m.block != block || m.bytes.empty())
            continue;
        const uint8_t status = m.bytes[0];
        const int channel = status & 0x0F;
        const size_t size = m.bytes.size();
        if (status == 0xF0)
            plugin.events().addSysex(m.bytes, m.frame);
        else if ((status & 0xF0) == 0x90 && size >= 3 && m.bytes[2] > 0)
            plugin.events().addNoteOn(channel, float(m.bytes[2]) / 127.0f, m.frame, m.bytes[1]);
        else if ((status & 0xF0) == 0xB0 && size >= 3 && (m.bytes[1] == 7 || m.bytes[1] == 11))
            plugin.changes().add(channelParameterId(channel, m.bytes[1]),
                                 double(m.bytes[2]) / 127.0, m.frame);
        else if ((status & 0xF0) == 0xC0 && size >= 2)
            plugin.changes().add(channelParameterId(channel, kProgramChangeController),
                                 double(m.bytes[1]) / 127.0, m.frame);
    }
}

inline void playThroughLv2(Lv2Plugin& plugin, const testsupport::DisplayCase& c) {
    for (int block = 0; block < c.blocks; ++block) {
        queueForLv2(plugin, c.midi, block);
        plugin.run(c.blockSize);
    }
}

inline void playThroughVst3(PluginHarness& plugin, const testsupport::DisplayCase& c) {
    for (int block = 0; block < c.blocks; ++block) {
        queueForVst3(plugin, c.midi, block);
        plugin.process(c.blockSize);
    }
}

// One instance of either edition, as a table of both editions' cases drives it.
class Edition {
  public:
    virtual ~Edition() = default;
    virtual const char* name() const = 0;
    // Runs one block with the messages of `midi` in block `block`.
    virtual void play(const std::vector<testsupport::TimedMidi>& midi, int block, int samples) = 0;
    virtual DisplayEngine& engine() = 0;
    // Deactivation and activation, as a host does around a rate change.
    virtual void restart() = 0;
    virtual std::vector<uint8_t> save() = 0;
    virtual bool restore(const std::vector<uint8_t>& state) = 0;
};

class Lv2Edition final : public Edition {
  public:
    explicit Lv2Edition(Lv2World& world) : plugin(world) {}
    const char* name() const override { return "LV2"; }
    void play(const std::vector<testsupport::TimedMidi>& midi, int block, int samples) override {
        queueForLv2(plugin, midi, block);
        plugin.run(samples);
    }
    DisplayEngine& engine() override { return plugin.engine(); }
    void restart() override {
        lilv_instance_deactivate(plugin.instance());
        lilv_instance_activate(plugin.instance());
    }
    std::vector<uint8_t> save() override { return plugin.saveRecord(); }
    bool restore(const std::vector<uint8_t>& state) override {
        return plugin.restoreRecord(state) == 0;
    }

  private:
    Lv2Plugin plugin;
};

class Vst3Edition final : public Edition {
  public:
    explicit Vst3Edition(vsthost::LoadedModule& module) : plugin(module) {}
    const char* name() const override { return "VST 3"; }
    void play(const std::vector<testsupport::TimedMidi>& midi, int block, int samples) override {
        queueForVst3(plugin, midi, block);
        plugin.process(samples);
    }
    DisplayEngine& engine() override { return plugin.engine(); }
    void restart() override {
        plugin.component()->setActive(false);
        plugin.component()->setActive(true);
    }
    std::vector<uint8_t> save() override { return plugin.saveState(); }
    bool restore(const std::vector<uint8_t>& state) override {
        return plugin.loadState(state) == Steinberg::kResultOk;
    }

  private:
    PluginHarness plugin;
};

// Makes a fresh instance of each edition in turn.
class EditionMaker {
  public:
    EditionMaker(Lv2World& world, vsthost::LoadedModule& module) : world(world), module(module) {}
    static constexpr int kEditions = 2;
    std::unique_ptr<Edition> make(int edition) {
        if (edition == 0)
            return std::make_unique<Lv2Edition>(world);
        return std::make_unique<Vst3Edition>(module);
    }

  private:
    Lv2World& world;
    vsthost::LoadedModule& module;
};

} // namespace lumipane::test
