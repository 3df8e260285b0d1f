// The host's content scale in every order a host gives it: before attached(), after it,
// several times or never, with and without asking getSize in between. A recording host
// makes its window from getSize, and on resizeView does what the SDK's reference host
// does: nothing when getSize already answers the size asked for, else it resizes its
// window and grants the size through onSize.

#include "HostPlatform.h"
#include "PluginEditorSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace lumigui {
namespace {

using Steinberg::ViewRect;

// Width and height only, with equality and a stream operator so gtest can compare host sizes and
// print both sides when they differ.
struct Size {
    int32_t width;
    int32_t height;
    bool operator==(const Size& other) const {
        return width == other.width && height == other.height;
    }
};

std::ostream& operator<<(std::ostream& out, const Size& s) {
    return out << s.width << " x " << s.height;
}

// Drops the rect's origin: only width and height are compared, so a rect from (10, 10) to (490,
// 298) gives 480 x 288.
Size sizeOf(const ViewRect& r) {
    return {r.getWidth(), r.getHeight()};
}

// One resizeView call: the size asked for and what getSize answered meanwhile.
struct Request {
    Size asked;
    // Read from the view before the host decides anything. {asked 960 x 576, getSize 480 x 288}
    // therefore records a real resize, while equal sizes record a request the host only
    // acknowledges.
    Size answeredMeanwhile;
    bool operator==(const Request& other) const {
        return asked == other.asked && answeredMeanwhile == other.answeredMeanwhile;
    }
};

std::ostream& operator<<(std::ostream& out, const Request& r) {
    return out << "{asked " << r.asked << ", getSize " << r.answeredMeanwhile << "}";
}

// A host frame that logs every resizeView call and keeps its own window size. That size is set
// either by the test's AskSize step or by a resize the host grants.
class RecordingPlugFrame : public Steinberg::IPlugFrame {
  public:
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                             ViewRect* newSize) override {
        // Null arguments are turned away before anything is recorded, so they never show up in
        // requests.
        if (!view || !newSize)
            return Steinberg::kInvalidArgument;
        ViewRect current;
        view->getSize(&current);
        requests.push_back({sizeOf(*newSize), sizeOf(current)});
        // A refusing host still records the request but leaves window as it was and never calls
        // onSize, which is why HostRefuses expects the window to stay 480 x 288.
        if (refuses)
            return Steinberg::kResultFalse;
        // As on the reference host, asking for the size getSize already reports is acknowledged
        // without touching window or calling onSize.
        if (sizeOf(current) == sizeOf(*newSize))
            return Steinberg::kResultTrue;
        window = sizeOf(*newSize);
        view->onSize(newSize);
        return Steinberg::kResultTrue;
    }
    // Answers only for IPlugFrame and FUnknown, handing out this. Any other interface ID gets a
    // null object and kNoInterface.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::IPlugFrame::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Fixed counts: the frame is a member of the fixture and lives for the whole test, so counting
    // references would change nothing.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    bool refuses = false;
    Size window{0, 0};
    std::vector<Request> requests;
};

// What the host does, in order.
enum class Step { AskSize, SetFrame, Attach, Remove, Scale };
struct Action {
    Step step;
    // Read only for Step::Scale; every other step leaves it at 0.
    float factor = 0;
};
constexpr Action kAskSize{Step::AskSize};
constexpr Action kSetFrame{Step::SetFrame};
constexpr Action kAttach{Step::Attach};
constexpr Action kRemove{Step::Remove};
constexpr Action scale(float f) {
    return {Step::Scale, f};
}

struct Order {
    std::string name;
    std::vector<Action> actions;
    bool hostRefuses;
    std::vector<Request> expectedRequests;
    Size expectedWindow;
    // Compared exactly with the frame's scale factor. The factors used here (1, 1.25, 1.5, 2) are
    // exact in both float and double.
    double expectedFactor;
};

std::ostream& operator<<(std::ostream& out, const Order& o) {
    return out << o.name;
}

// Every case gets a fresh editor and a fresh recording host, so requests and window start empty.
class ScaleOrder : public ::testing::TestWithParam<Order> {
  protected:
    void SetUp() override {
#ifdef _WIN32
        // A real host window where wine can make one; the editor carries on without.
        parentWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                       nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // If the window cannot be made, parent keeps its fixed non-null value.
        if (parentWindow)
            parent = parentWindow;
#endif
        // Freed in TearDown through release(), not delete.
        editor = new test::SampleEditor;
    }
    void TearDown() override {
        editor->release();
#ifdef _WIN32
        if (parentWindow)
            DestroyWindow(parentWindow);
#endif
    }

    // Used as the parent wherever no real window exists.
    void* parent = reinterpret_cast<void*>(uintptr_t{0x2a00001});
#ifdef _WIN32
    HWND parentWindow = nullptr;
#endif
    RecordingPlugFrame host;
    test::SampleEditor* editor = nullptr;
};

TEST_P(ScaleOrder, TheHostsWindowEndsAtTheScaledSize) {
    const Order& order = GetParam();
    host.refuses = order.hostRefuses;
    for (const Action& a : order.actions) {
        switch (a.step) {
        // Models a host that makes its window from getSize: host.window is overwritten with
        // whatever the editor reports at that moment.
        case Step::AskSize: {
            ViewRect r;
            ASSERT_EQ(editor->getSize(&r), Steinberg::kResultTrue);
            host.window = sizeOf(r);
            break;
        }
        case Step::SetFrame:
            ASSERT_EQ(editor->setFrame(&host), Steinberg::kResultTrue);
            break;
        case Step::Attach:
            ASSERT_EQ(editor->attached(parent, nativePlatformType()), Steinberg::kResultTrue);
            break;
        case Step::Remove:
            ASSERT_EQ(editor->removed(), Steinberg::kResultTrue);
            break;
        case Step::Scale:
            ASSERT_EQ(editor->setContentScaleFactor(a.factor), Steinberg::kResultTrue);
            break;
        }
    }
    // Requests are compared in full and in order, so an extra, missing or reordered resizeView
    // call fails.
    EXPECT_EQ(host.requests, order.expectedRequests);
    EXPECT_EQ(host.window, order.expectedWindow);
    ViewRect r;
    ASSERT_EQ(editor->getSize(&r), Steinberg::kResultTrue);
    // A refused host keeps 480 x 288 while the view reports its scaled size, so the agreement
    // check only holds when the host grants.
    if (!order.hostRefuses) {
        EXPECT_EQ(sizeOf(r), host.window) << "the view and the host agree";
    }
    ASSERT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getFrame()->getScaleFactor(), order.expectedFactor);
    // The frame's own view size is 480 x 288 in every case: the factor changes how it draws, not
    // its logical size.
    EXPECT_EQ(editor->getFrame()->getViewSize(), CRect(0, 0, 480, 288));
    // Detaches before TearDown releases the editor.
    EXPECT_EQ(editor->removed(), Steinberg::kResultTrue);
}

// Expected values follow the recording host. In ScaledSeveralTimesBeforeAndAfter, 1.5 and then 2
// before attaching leave one request for 960 x 576 (480 x 288 times 2) while getSize still
// answered 480 x 288. The first 1.25 after attaching asks 600 x 360 while getSize answers 960 x
// 576, and the repeated 1.25 adds no request.
const Order kOrders[] = {
    {"NeverScaled", {kAskSize, kSetFrame, kAttach}, false, {}, {480, 288}, 1.0},
    // The SDK's editorhost: the factor comes after the window is made, before the frame.
    {"ScaledBeforeAttachedWithoutAskingAgain",
     {kAskSize, scale(2), kSetFrame, kAttach},
     false,
     {{{960, 576}, {480, 288}}},
     {960, 576},
     2.0},
    {"ScaledAfterTheFrameBeforeAttached",
     {kAskSize, kSetFrame, scale(2), kAttach},
     false,
     {{{960, 576}, {480, 288}}},
     {960, 576},
     2.0},
    {"ScaledThenAskedBeforeTheWindowIsMade",
     {kSetFrame, scale(2), kAskSize, kAttach},
     false,
     {},
     {960, 576},
     2.0},
    {"ScaledAfterAttached",
     {kAskSize, kSetFrame, kAttach, scale(2)},
     false,
     {{{960, 576}, {480, 288}}},
     {960, 576},
     2.0},
    {"ScaledSeveralTimesBeforeAndAfter",
     {kAskSize, scale(1.5f), scale(2), kSetFrame, kAttach, scale(1.25f), scale(1.25f)},
     false,
     {{{960, 576}, {480, 288}}, {{600, 360}, {960, 576}}},
     {600, 360},
     1.25},
    {"BackToOneBeforeAttachedAfterTheHostSawTwo",
     {kSetFrame, scale(2), kAskSize, scale(1), kAttach},
     false,
     {{{480, 288}, {960, 576}}},
     {480, 288},
     1.0},
    {"ScaledWhileRemovedAndAttachedAgain",
     {kAskSize, kSetFrame, kAttach, kRemove, scale(2), kAttach},
     false,
     {{{960, 576}, {480, 288}}},
     {960, 576},
     2.0},
    // A host that refuses is asked once; the editor still draws at the factor.
    {"HostRefuses",
     {kAskSize, kSetFrame, scale(2), kAttach},
     true,
     {{{960, 576}, {480, 288}}},
     {480, 288},
     2.0},
};

INSTANTIATE_TEST_SUITE_P(Orders, ScaleOrder, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<Order>& info) {
                             // Each case is named after Order::name, giving gtest names such as
                             // Orders/ScaleOrder.TheHostsWindowEndsAtTheScaledSize/NeverScaled.
                             return info.param.name;
                         });

// onSize grants only the base 480 x 288 times the current factor. At 1 it takes 480 x 288 and
// turns down 960 x 576; after the factor becomes 2 this is reversed; a null rect is always turned
// down.
TEST(ScaleOnSize, OnlyTheSizeAtTheCurrentFactorIsGranted) {
    auto* editor = new test::SampleEditor;
    ViewRect half{0, 0, 480, 288};
    ViewRect twice{0, 0, 960, 576};
    EXPECT_EQ(editor->onSize(&half), Steinberg::kResultTrue);
    EXPECT_EQ(editor->onSize(&twice), Steinberg::kResultFalse);
    ASSERT_EQ(editor->setContentScaleFactor(2), Steinberg::kResultTrue);
    EXPECT_EQ(editor->onSize(&twice), Steinberg::kResultTrue);
    EXPECT_EQ(editor->onSize(&half), Steinberg::kResultFalse);
    EXPECT_EQ(editor->onSize(nullptr), Steinberg::kResultFalse);
    editor->release();
}

} // namespace
} // namespace lumigui
