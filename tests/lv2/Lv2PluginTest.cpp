// The LV2 edition as a host finds and runs it through lilv: its description,
// instantiation, the MIDI of each block reaching the engine at its frame, the
// shared cases shown as the VST 3 edition shows them, and the notify port.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "BothEditions.h"
#include "Lv2Host.h"
#include "Lv2Instance.h"
#include "ParameterChanges.h"
#include "SysexCodec.h"

namespace lumipane::test {
namespace {

class Lv2PluginTest : public ::testing::Test {
  protected:
    Lv2World world;
};

// Makes a fresh URI node for each query and frees it again, so the check leaves nothing behind in
// the world.
bool hasUri(const LilvNodes* nodes, LilvWorld* world, const char* uri) {
    LilvNode* node = lilv_new_uri(world, uri);
    const bool found = lilv_nodes_contains(nodes, node);
    lilv_node_free(node);
    return found;
}

TEST_F(Lv2PluginTest, BundleDescribesAnInstrumentWithMidiInStereoOutAndNotifications) {
    const LilvPlugin* plugin = world.plugin();
    ASSERT_NE(plugin, nullptr);
    LilvWorld* w = world.world();
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))),
                 LV2_CORE__InstrumentPlugin);
    // Exactly four ports; the table below checks each one by index.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), 4u);

    struct PortCase {
        uint32_t index;
        const char* symbol;
        const char* direction;
        const char* kind;
    };
    // Each row gives index, symbol, direction and kind; atom ports are named by their full URI.
    const PortCase ports[] = {
        {0, "midi_in", LV2_CORE__InputPort, "http://lv2plug.in/ns/ext/atom#AtomPort"},
        {1, "out_left", LV2_CORE__OutputPort, LV2_CORE__AudioPort},
        {2, "out_right", LV2_CORE__OutputPort, LV2_CORE__AudioPort},
        {3, "notify", LV2_CORE__OutputPort, "http://lv2plug.in/ns/ext/atom#AtomPort"},
    };
    for (const PortCase& c : ports) {
        SCOPED_TRACE(c.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, c.index);
        ASSERT_NE(port, nullptr);
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), c.symbol);
        LilvNode* direction = lilv_new_uri(w, c.direction);
        LilvNode* kind = lilv_new_uri(w, c.kind);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, direction));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, kind));
        lilv_node_free(direction);
        lilv_node_free(kind);
    }
    LilvNode* midiEvent = lilv_new_uri(w, LV2_MIDI__MidiEvent);
    // The MIDI input must announce MIDI events, and notify must announce state-changed notices.
    EXPECT_TRUE(
        lilv_port_supports_event(plugin, lilv_plugin_get_port_by_index(plugin, 0), midiEvent));
    lilv_node_free(midiEvent);
    LilvNode* stateChanged = lilv_new_uri(w, LV2_STATE__StateChanged);
    EXPECT_TRUE(
        lilv_port_supports_event(plugin, lilv_plugin_get_port_by_index(plugin, 3), stateChanged));
    lilv_node_free(stateChanged);

    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    // urid:map is the only required feature. unmap is in the host's list but is not required.
    EXPECT_EQ(lilv_nodes_size(required), 1u);
    EXPECT_TRUE(hasUri(required, w, LV2_URID__map));
    lilv_nodes_free(required);
    LilvNodes* extensions = lilv_plugin_get_extension_data(plugin);
    EXPECT_TRUE(hasUri(extensions, w, LV2_STATE__interface));
    lilv_nodes_free(extensions);
}

TEST_F(Lv2PluginTest, InstantiatesOnlyWithTheUridMapAndARealRate) {
    // A list holding only the terminating null: a feature list is given, but without the map.
    const LV2_Feature* none[] = {nullptr};
    struct Case {
        const char* name;
        double rate;
        const LV2_Feature* const* features;
        bool instantiates;
    };
    // A rate is accepted only when it is positive and finite as a float. 1e300 is finite as a
    // double but overflows a float, so it is refused along with 0, negatives, NaN and infinity.
    const Case cases[] = {
        {"44.1 kHz with the map", 44100.0, world.features(), true},
        {"192 kHz with the map", 192000.0, world.features(), true},
        {"without the map", 44100.0, none, false},
        {"no feature list", 44100.0, nullptr, false},
        {"rate 0", 0.0, world.features(), false},
        {"negative rate", -48000.0, world.features(), false},
        {"NaN rate", std::numeric_limits<double>::quiet_NaN(), world.features(), false},
        {"infinite rate", std::numeric_limits<double>::infinity(), world.features(), false},
        {"rate beyond float", 1e300, world.features(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LilvInstance* instance = lilv_plugin_instantiate(world.plugin(), c.rate, c.features);
        EXPECT_EQ(instance != nullptr, c.instantiates);
        if (instance) {
            auto& engine = static_cast<DisplayEngine&>(
                static_cast<lv2::Lv2Instance*>(lilv_instance_get_handle(instance))->core.engine());
            // The engine keeps the rate as a float, so the check converts the same way.
            EXPECT_EQ(engine.sampleRate, float(c.rate));
            lilv_instance_free(instance);
        }
    }
}

TEST_F(Lv2PluginTest, WritesSilenceOnBothOutputs) {
    Lv2Plugin plugin(world);
    // A note-on must not make sound: every sample written is silence.
    plugin.addMidi(0, {0x90, 60, 127});
    plugin.run(300);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(plugin.output(channel)[i], 0.0f) << "channel " << channel << " sample " << i;
    // Beyond the block the host's buffer is left alone.
    EXPECT_EQ(plugin.output(0)[300], 1.0f);
}

TEST_F(Lv2PluginTest, SharedCasesShowAsInTheVst3Edition) {
    // The VST 3 module is loaded once; each case gets fresh instances of both editions.
    auto module = loadBundle();
    ASSERT_TRUE(module);
    for (const testsupport::DisplayCase& c : testsupport::displayCases()) {
        SCOPED_TRACE(c.name);
        Lv2Plugin lv2Edition(world);
        PluginHarness vst3Edition(*module);
        playThroughLv2(lv2Edition, c);
        playThroughVst3(vst3Edition, c);
        {
            SCOPED_TRACE("LV2");
            c.expect(lv2Edition.engine());
        }
        {
            SCOPED_TRACE("VST 3");
            c.expect(vst3Edition.engine());
        }
        // Besides each case's own checks, the two displays must match each other.
        testsupport::expectSameDisplay(lv2Edition.engine(), vst3Edition.engine());
    }
}

TEST_F(Lv2PluginTest, NoteOnOfVelocityZeroIsANoteOff) {
    Lv2Plugin plugin(world);
    // Channel 3 with velocity 0: the part level of channel 3 stays at 0, as it does for a
    // note-off.
    plugin.addMidi(0, {0x93, 60, 0});
    plugin.run(64);
    EXPECT_EQ(plugin.engine().partLevels[3], 0.0f);
}

TEST_F(Lv2PluginTest, IgnoresAtomsThatAreNoMidiAndSequencesInBeats) {
    Lv2Plugin plugin(world);
    // A program change carried in an atom of another type.
    plugin.addMidi(0, {0xC0, 33}, world.urids().map(LV2_ATOM__Chunk));
    plugin.run(64);
    // Program stays 0 because only atoms of the MIDI event type are read.
    EXPECT_EQ(plugin.engine().channels[0].program, 0);

    // A sequence timed in beats, which the port does not announce.
    alignas(8) uint8_t buffer[64] = {};
    // Built by hand because addMidi always writes frame-timed sequences.
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer);
    seq->atom.type = world.urids().map(LV2_ATOM__Sequence);
    seq->body.unit = world.urids().map("http://lv2plug.in/ns/ext/time#beat");
    auto* ev = reinterpret_cast<LV2_Atom_Event*>(seq + 1);
    ev->body.type = world.urids().map(LV2_MIDI__MidiEvent);
    ev->body.size = 2;
    reinterpret_cast<uint8_t*>(ev + 1)[0] = 0xC0;
    reinterpret_cast<uint8_t*>(ev + 1)[1] = 33;
    // Body 8, event header 16, and two MIDI bytes padded to 8 make 32 bytes after the atom header,
    // inside the 64-byte buffer.
    seq->atom.size = uint32_t(sizeof(LV2_Atom_Sequence_Body) + sizeof(LV2_Atom_Event) + 8);
    // run still writes its empty header into its own buffer, not this one, so the plug-in sees the
    // beat-timed sequence.
    plugin.connectMidi(buffer);
    plugin.run(64);
    EXPECT_EQ(plugin.engine().channels[0].program, 0);

    // A port left unconnected still runs the clocks and writes silence.
    plugin.connectMidi(nullptr);
    plugin.run(64);
    EXPECT_EQ(plugin.output(1)[10], 0.0f);
}

TEST_F(Lv2PluginTest, FramesBeyondTheBlockCountNoSampleTwice) {
    // An event at a frame past the block end acts at the block end, as in the
    // VST 3 edition, so the page timer never runs ahead of the samples played.
    DisplayEngine sender;
    sender.dotPages[0][0] = 0x8001u;
    encodePageMessage(sender);
    const std::vector<uint8_t> page(sender.pageMessage, sender.pageMessage + kPageMessageSize);
    Lv2Plugin late(world);
    Lv2Plugin atEnd(world);
    // One event far past the 128-sample block, the other exactly at its end.
    late.addMidi(5000, page);
    atEnd.addMidi(128, page);
    late.run(128);
    atEnd.run(128);
    // Three more blocks let the page timer run. Had the late event counted samples beyond the
    // block, the two displays would differ.
    for (int i = 0; i < 3; ++i) {
        late.run(128);
        atEnd.run(128);
    }
    EXPECT_EQ(late.engine().dotPages[0][0], 0x8001u);
    testsupport::expectSameDisplay(late.engine(), atEnd.engine());
}

TEST_F(Lv2PluginTest, PlayedMidiNeverTellsTheHostTheStateChanged) {
    // Every kind of message the engine takes, display messages writing pages included.
    Lv2Plugin plugin(world);
    DisplayEngine sender;
    sender.dotPages[0][0] = 0x1234u;
    encodePageMessage(sender);
    // A page write changes what the display shows, yet must not be reported as a state change.
    plugin.addMidi(0,
                   std::vector<uint8_t>(sender.pageMessage, sender.pageMessage + kPageMessageSize));
    plugin.addMidi(1, {0xC0, 12});
    plugin.addMidi(2, {0xB0, 7, 30});
    plugin.addMidi(3, {0x90, 60, 100});
    plugin.run(128);
    EXPECT_EQ(plugin.engine().dotPages[0][0], 0x1234u);
    EXPECT_TRUE(plugin.notifications().empty());
    // Checked in the block that carried the input and again in the empty block after it.
    plugin.run(128);
    EXPECT_TRUE(plugin.notifications().empty());
}

} // namespace
} // namespace lumipane::test
