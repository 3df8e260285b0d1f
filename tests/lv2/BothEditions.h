#pragma once
// Plays a case of the shared table (DisplayCases.h) through each edition: the
// LV2 bundle through lilv, and the VST 3 bundle through the VST 3 test host,
// with the MIDI turned into what a VST 3 host delivers (note-on and SysEx
// events, MIDI-mapped parameter changes).

#include "DisplayCases.h"
#include "Lv2Host.h"
#include "ParameterChanges.h"
#include "PluginHarness.h"

namespace lumipane::test {

inline void playThroughLv2(Lv2Plugin& plugin, const testsupport::DisplayCase& c) {
    for (int block = 0; block < c.blocks; ++block) {
        for (const testsupport::TimedMidi& m : c.midi)
            if (m.block == block)
                plugin.addMidi(m.frame, m.bytes);
        plugin.run(c.blockSize);
    }
}

inline void playThroughVst3(PluginHarness& plugin, const testsupport::DisplayCase& c) {
    for (int block = 0; block < c.blocks; ++block) {
        for (const testsupport::TimedMidi& m : c.midi) {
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
        plugin.process(c.blockSize);
    }
}

} // namespace lumipane::test
