// The edit controller through its VST 3 interfaces: parameters, units, MIDI
// mapping, views and the messages it relays.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "IOffscreenPlugView.h"
#include "ShellFixture.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::test {
namespace {

using ControllerTest = ShellTest;

// Describes one parameter, in the order getParameterInfo must report it.
struct ExpectedParameter {
    ParamID id;
    std::string title;
    int32 steps;
    int32 flags;
    UnitID unit;
};

// Builds the list of 1 + 32 + 16 = 49 parameters. Bypass comes first. Next, for each channel,
// volume (7) and expression (11) with ID 0x10000 + channel * 256 + controller, so channel 2's
// volume is 0x10207. Last come the program parameters with controller 130, titled by their decimal
// ID.
std::vector<ExpectedParameter> expectedParameters() {
    std::vector<ExpectedParameter> list = {{0x1000001, "bypass", 1, ParameterInfo::kIsBypass, 0}};
    for (uint32_t channel = 0; channel < 16; ++channel)
        for (uint32_t controller : {7u, 11u})
            list.push_back({0x10000 + channel * 256 + controller,
                            "CC : " + std::to_string(controller), 128, 0x12, 0x10000});
    for (uint32_t channel = 0; channel < 16; ++channel) {
        const ParamID id = 0x10000 + channel * 256 + 130;
        list.push_back({id, std::to_string(id), 127,
                        ParameterInfo::kIsProgramChange | ParameterInfo::kIsHidden,
                        UnitID(0x100000 + channel)});
    }
    return list;
}

// Index 35 skips the bypass and the 32 controller parameters (indexes 0 to 32) and the programs of
// channels 0 and 1. That leaves channel 2's program: 0x10000 + 512 + 130 = 66178, which is
// 0x10282.
TEST_F(ControllerTest, PublishesFortyNineParametersInOrder) {
    IEditController* controller = harness->controller();
    const auto expected = expectedParameters();
    ASSERT_EQ(controller->getParameterCount(), int32(expected.size()));
    ASSERT_EQ(expected.size(), 49u);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(int32(i), info), kResultOk);
        EXPECT_EQ(info.id, expected[i].id);
        EXPECT_EQ(narrow(info.title), expected[i].title);
        // Every parameter reports "..." as its units and 0 as its normalized default.
        EXPECT_EQ(narrow(info.units), "...");
        EXPECT_EQ(info.stepCount, expected[i].steps);
        EXPECT_EQ(info.defaultNormalizedValue, 0.0);
        EXPECT_EQ(info.flags, expected[i].flags);
        EXPECT_EQ(info.unitId, expected[i].unit);
    }
    // Channel 2's program parameter, as a host looks it up by ID.
    ParameterInfo program{};
    ASSERT_EQ(controller->getParameterInfo(35, program), kResultOk);
    EXPECT_EQ(program.id, 0x10282u);
    EXPECT_EQ(narrow(program.title), "66178");
    EXPECT_EQ(program.unitId, 0x100002);
}

// The fixture has already initialized the controller. A second initialize must still succeed and
// must not duplicate anything: there are still 49 parameters and 17 units.
TEST_F(ControllerTest, InitializingTwiceAddsNothing) {
    EXPECT_EQ(harness->controller()->initialize(nullptr), kResultOk);
    EXPECT_EQ(harness->controller()->getParameterCount(), 49);
    IUnitInfo* units = nullptr;
    ASSERT_EQ(
        harness->controller()->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&units)),
        kResultOk);
    EXPECT_EQ(units->getUnitCount(), 17);
    units->release();
}

// Unit 0 is the MIDI unit 0x10000. Units 1 to 16 are the program units 0x100000 + channel, and
// each one points to a program list with the same ID.
TEST_F(ControllerTest, DeclaresAMidiUnitAndOneProgramUnitPerChannel) {
    IUnitInfo* units = nullptr;
    ASSERT_EQ(
        harness->controller()->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&units)),
        kResultOk);
    ASSERT_EQ(units->getUnitCount(), 17);
    UnitInfo info{};
    ASSERT_EQ(units->getUnitInfo(0, info), kResultOk);
    EXPECT_EQ(info.id, 0x10000);
    EXPECT_EQ(narrow(info.name), "MIDI Contloller");
    EXPECT_EQ(info.parentUnitId, kRootUnitId);
    EXPECT_EQ(info.programListId, kNoProgramListId);
    for (int32 channel = 0; channel < 16; ++channel) {
        SCOPED_TRACE(channel);
        ASSERT_EQ(units->getUnitInfo(1 + channel, info), kResultOk);
        EXPECT_EQ(info.id, 0x100000 + channel);
        EXPECT_EQ(narrow(info.name), "program");
        EXPECT_EQ(info.parentUnitId, kRootUnitId);
        EXPECT_EQ(info.programListId, 0x100000 + channel);
    }
    // Each unit's program list is registered: the 128 instruments by name.
    ASSERT_EQ(units->getProgramListCount(), 16);
    for (int32 channel = 0; channel < 16; ++channel) {
        SCOPED_TRACE(channel);
        ProgramListInfo list{};
        ASSERT_EQ(units->getProgramListInfo(channel, list), kResultOk);
        EXPECT_EQ(list.id, 0x100000 + channel);
        EXPECT_EQ(narrow(list.name), "program");
        EXPECT_EQ(list.programCount, 128);
    }
    struct NameCase {
        int32 program;
        const char* name;
    };
    // Names are looked up in channel 5's list.
    for (const NameCase& c :
         {NameCase{0, "Piano 1"}, NameCase{3, "Honky-tonk"}, NameCase{127, "Gun Shot"}}) {
        String128 name{};
        ASSERT_EQ(units->getProgramName(0x100000 + 5, c.program, name), kResultOk);
        EXPECT_EQ(narrow(name), c.name);
    }
    String128 beyond{};
    // Program 128 is past the end of the list, and list 0x100010 would belong to a 17th channel,
    // so both lookups must fail.
    EXPECT_NE(units->getProgramName(0x100000, 128, beyond), kResultOk);
    EXPECT_NE(units->getProgramName(0x100000 + 16, 0, beyond), kResultOk);

    // Only event input bus 0 maps to units, for channels 0 to 15, giving 0x100000 + channel. Any
    // other bus, direction, media type or channel is answered with kResultFalse, and in that case
    // the unit is not checked.
    struct BusCase {
        MediaType type;
        BusDirection direction;
        int32 bus, channel;
        tresult result;
        UnitID unit;
    };
    const BusCase cases[] = {
        {kEvent, kInput, 0, 0, kResultTrue, 0x100000},
        {kEvent, kInput, 0, 15, kResultTrue, 0x10000F},
        {kEvent, kInput, 0, 16, kResultFalse, 0},
        {kEvent, kInput, 0, -1, kResultFalse, 0},
        {kEvent, kInput, 1, 0, kResultFalse, 0},
        {kEvent, kOutput, 0, 0, kResultFalse, 0},
        {kAudio, kInput, 0, 0, kResultFalse, 0},
    };
    for (const BusCase& c : cases) {
        UnitID unit = 0;
        EXPECT_EQ(units->getUnitByBus(c.type, c.direction, c.bus, c.channel, unit), c.result)
            << c.type << " " << c.direction << " " << c.bus << " " << c.channel;
        if (c.result == kResultTrue) {
            EXPECT_EQ(unit, c.unit);
        }
    }
    units->release();
}

// The mapping gives 0x10000 + channel * 256 + controller for controllers 7, 11 and 130. The bus
// number is not checked, and channel 19 maps like channel 3, so 19 gives 0x10307. For example,
// channel 15 with controller 130 gives 0x10F82. Controllers 0, 1 and 129 are not mapped.
TEST_F(ControllerTest, MapsVolumeExpressionAndProgramChangeOfEveryChannel) {
    IMidiMapping* mapping = nullptr;
    ASSERT_EQ(harness->controller()->queryInterface(IMidiMapping::iid,
                                                    reinterpret_cast<void**>(&mapping)),
              kResultOk);
    struct MappingCase {
        int32 bus;
        int16 channel;
        CtrlNumber controller;
        tresult result;
        ParamID id;
    };
    const MappingCase cases[] = {
        {0, 3, 11, kResultTrue, 0x1030B}, {0, 15, 130, kResultTrue, 0x10F82},
        {0, 0, 7, kResultTrue, 0x10007},  {5, 1, 7, kResultTrue, 0x10107},
        {0, 19, 7, kResultTrue, 0x10307}, {0, 0, 1, kResultFalse, 0},
        {0, 0, 129, kResultFalse, 0},     {0, 0, 0, kResultFalse, 0},
    };
    for (const MappingCase& c : cases) {
        ParamID id = 0;
        EXPECT_EQ(mapping->getMidiControllerAssignment(c.bus, c.channel, c.controller, id),
                  c.result)
            << c.channel << " " << c.controller;
        if (c.result == kResultTrue) {
            EXPECT_EQ(id, c.id);
        }
    }
    mapping->release();
}

TEST_F(ControllerTest, OffersNoViewUnderAnyOtherName) {
    // Only the exact name ViewType::kEditor yields a view. Different case, an empty string and
    // nullptr all yield none.
    EXPECT_EQ(harness->controller()->createView("Editor"), nullptr);
    EXPECT_EQ(harness->controller()->createView("EDITOR"), nullptr);
    EXPECT_EQ(harness->controller()->createView(""), nullptr);
    EXPECT_EQ(harness->controller()->createView(nullptr), nullptr);
}

// The module's editor drawn without a window, through the off-screen extension only, as
// a host that pictures plug-ins would: on Windows through its own drawing back end.
TEST_F(ControllerTest, TheEditorDrawsOffscreenThroughTheLoadedModule) {
    // owned() adopts the reference that createView returns, so the IPtr releases the view at the
    // end of the test.
    IPtr<IPlugView> view = owned(harness->controller()->createView(ViewType::kEditor));
    ASSERT_NE(view, nullptr);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    const int32 width = size.getWidth();
    const int32 height = size.getHeight();
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 100);
    IOffscreenPlugView* offscreen = nullptr;
    ASSERT_EQ(view->queryInterface(IOffscreenPlugView::iid, reinterpret_cast<void**>(&offscreen)),
              kResultOk);
    IPtr<IOffscreenPlugView> drawing = owned(offscreen);
    std::vector<uint32> pixels(size_t(width) * size_t(height), 0);
    // Reading before attachedOffscreen must return kResultFalse instead of pixels.
    EXPECT_EQ(drawing->readOffscreenPixels(pixels.data(), width, height, width), kResultFalse)
        << "nothing to read before it opens";
    ASSERT_EQ(drawing->attachedOffscreen(), kResultOk);
    EXPECT_EQ(drawing->advanceOffscreen(100), kResultOk);
    // The requested size must match the view's size: one column too many is rejected as
    // kInvalidArgument.
    EXPECT_EQ(drawing->readOffscreenPixels(pixels.data(), width + 1, height, width + 1),
              kInvalidArgument);
    ASSERT_EQ(drawing->readOffscreenPixels(pixels.data(), width, height, width), kResultOk);
    // The pixel is read with alpha in the top byte and red, green and blue in the three bytes
    // below it. The result is the sum of the three colour bytes, from 0 to 765.
    auto brightness = [&](int x, int y) {
        const uint32 p = pixels[size_t(y) * size_t(width) + size_t(x)];
        return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    };
    // The menu bar along the top is dark, the lit display below it is not, and every
    // pixel is opaque.
    EXPECT_LT(brightness(width / 5, 8), 3 * 0x60);
    EXPECT_GT(brightness(width / 2, height / 2), 3 * 0x60);
    EXPECT_TRUE(
        std::all_of(pixels.begin(), pixels.end(), [](uint32 p) { return (p >> 24) == 0xFF; }));
    // removed() closes the view that attachedOffscreen opened.
    EXPECT_EQ(view->removed(), kResultOk);
}

#ifdef _WIN32
// The Windows module's editor opens in an HWND, and in no other kind of window.
TEST_F(ControllerTest, WindowsModulesEditorTakesAnHwnd) {
    // The view is held as a raw pointer here and released by hand at the end of the test.
    Steinberg::IPlugView* view = harness->controller()->createView(ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(Steinberg::kPlatformTypeHWND), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(Steinberg::kPlatformTypeX11EmbedWindowID),
              kResultFalse);
    // Without a window to open in, attaching fails cleanly.
    EXPECT_NE(view->attached(nullptr, Steinberg::kPlatformTypeHWND), kResultOk);
    view->release();
}
#endif

TEST_F(ControllerTest, KeepsNoStateOfItsOwn) {
    // All three state calls return kNotImplemented, even with a null stream.
    EXPECT_EQ(harness->controller()->setComponentState(nullptr), kNotImplemented);
    EXPECT_EQ(harness->controller()->setState(nullptr), kNotImplemented);
    EXPECT_EQ(harness->controller()->getState(nullptr), kNotImplemented);
}

struct RelayCase {
    const char* id;
    tresult result;
};

// A null message is rejected as kInvalidArgument. Message IDs must match exactly, including case,
// so "processor:gbtimer" is refused. Among the Processor IDs, only getState is refused.
TEST_F(ControllerTest, AnswersRelayedMessagesWithoutAnEditor) {
    IConnectionPoint* controller = harness->instance().controllerConnection();
    EXPECT_EQ(controller->notify(nullptr), kInvalidArgument);
    const RelayCase cases[] = {
        {"Processor:gbTimer", kResultOk},    {"GUIEditor:gbValueUpdate", kResultOk},
        {"Processor:openGUI", kResultOk},    {"Processor:uiUpdate", kResultOk},
        {"Processor:setState", kResultOk},   {"Processor:getState", kResultFalse},
        {"processor:gbtimer", kResultFalse}, {"Something:else", kResultFalse},
    };
    for (const RelayCase& c : cases) {
        // Each message comes from the instance, and the test releases it right after notify.
        IMessage* message = harness->instance().createMessage(c.id);
        EXPECT_EQ(controller->notify(message), c.result) << c.id;
        message->release();
    }
}

TEST_F(ControllerTest, WholeInstanceCycleLeavesNothingBehind) {
    // Built and torn down by the fixture; a second instance in the same module
    // must work as the first (no state left in the module).
    PluginHarness second(*module);
    // A second harness on the same module must publish the same 49 parameters and own a separate
    // engine.
    EXPECT_EQ(second.controller()->getParameterCount(), 49);
    EXPECT_NE(&second.engine(), &harness->engine());
}

} // namespace
} // namespace lumipane::test
