// Several views of one instance, as hosts make them: each view the host opens shows
// the live display whichever view's timer runs, a view removed and attached again is
// served again, opens and closes reach the processor in pairs, and no view keeps the
// engine record's address once the processor may be gone.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "ContDisplay.h"
#include "EditorHarness.h"
#include "EditorView1.h"
#include "LcdProbes.h"
#include "MainVSTController.h"
#include "MenuView2.h"
#include "ModuleEntry.h"
#include "PluginFactory.h"
#include "SWBG.h"
#include "Timer.h"

using namespace Steinberg;

namespace lumipane::test {
namespace {

void playPageRow(PluginHarness& plugin, int row, uint32_t bits) {
    uint32_t rows[16] = {};
    rows[row] = bits;
    plugin.events().addSysex(dotPageMessage(0, rows), 0);
    plugin.process(64);
}

// One view as a host holds it: made by createView, opened in a window (here an
// off-screen driver), removed, and released.
struct HostView {
    MainVSTGUIEditor* editor = nullptr;
    std::unique_ptr<lumigui::OffscreenDriver> driver;

    bool isOpen() const { return driver != nullptr; }
    void open() {
        // What attached() does once it has a window.
        ASSERT_TRUE(editor->open(nullptr, lumigui::PlatformType::kDefaultNative));
        driver = std::make_unique<lumigui::OffscreenDriver>(editor->getFrame());
        driver->renderAll();
    }
    void remove() {
        driver.reset();
        editor->removed();
    }
    void release() {
        if (isOpen())
            remove();
        editor->release();
        editor = nullptr;
    }
    // One tick of this view's timer, then what changed is painted.
    void tick() {
        editor->notify(nullptr, lumigui::CVSTGUITimer::kMsgTimer);
        driver->idle();
    }
    bool showsLit(int row, int column) {
        driver->renderAll();
        const lumigui::CPoint centre = dotCentre(1, row, column);
        return looksLit(driver->pixel(int(centre.x), int(centre.y)),
                        editor->getBacklight()->getColor());
    }
};

class EditorViews : public ::testing::Test {
  protected:
    void SetUp() override {
        useBundleResources();
        MainVSTController::setEditorFactory(&createEditorView);
        factory = owned(static_cast<IPluginFactory*>(vst::createModuleFactory()));
        plugin = std::make_unique<PluginHarness>(factory.get());
    }
    void TearDown() override {
        for (HostView& view : views) {
            if (view.editor)
                view.release();
        }
        plugin.reset();
        MainVSTController::setEditorFactory(nullptr);
    }

    void create(int index) {
        HostView& view = views[size_t(index)];
        view.editor = static_cast<MainVSTGUIEditor*>(plugin->controller()->createView("editor"));
        ASSERT_NE(view.editor, nullptr);
    }

    // A dot row played through process, with each open view's timer in turn: every
    // open view shows it, whichever view's timer captured it.
    void expectEveryOpenViewFollowsThePlayedPage() {
        int row = 2;
        for (HostView& ticking : views) {
            if (!ticking.editor || !ticking.isOpen())
                continue;
            playPageRow(*plugin, row, 0x8001);
            ticking.tick();
            for (size_t k = 0; k < views.size(); ++k) {
                HostView& view = views[k];
                if (!view.editor || !view.isOpen())
                    continue;
                SCOPED_TRACE("view " + std::to_string(k) + ", row " + std::to_string(row));
                EXPECT_TRUE(view.showsLit(row, 0));
                EXPECT_TRUE(view.showsLit(row, 15));
                EXPECT_FALSE(view.showsLit(row, 1));
            }
            row += 3;
        }
    }

    IPtr<IPluginFactory> factory;
    std::unique_ptr<PluginHarness> plugin;
    std::array<HostView, 3> views;
};

enum Op { Create, Open, Remove, Release, Type, ReleasePlugin };
struct Step {
    Op op;
    int view = 0;
};

TEST_F(EditorViews, EveryOpenViewShowsThePlayedPageInEveryLifecycleOrder) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"two views open", {{Create, 0}, {Open, 0}, {Create, 1}, {Open, 1}}},
        {"two views, the later closed",
         {{Create, 0}, {Open, 0}, {Create, 1}, {Open, 1}, {Remove, 1}, {Release, 1}}},
        {"two views, the earlier closed",
         {{Create, 0}, {Open, 0}, {Create, 1}, {Open, 1}, {Remove, 0}, {Release, 0}}},
        {"a later view made and released unopened",
         {{Create, 0}, {Open, 0}, {Create, 1}, {Release, 1}}},
        {"a later view made, removed unopened and held",
         {{Create, 0}, {Open, 0}, {Create, 1}, {Remove, 1}}},
        {"a view removed and attached again", {{Create, 0}, {Open, 0}, {Remove, 0}, {Open, 0}}},
        {"one of two views removed and attached again",
         {{Create, 0}, {Open, 0}, {Create, 1}, {Open, 1}, {Remove, 0}, {Open, 0}}},
        {"three views, the middle one closed",
         {{Create, 0},
          {Open, 0},
          {Create, 1},
          {Open, 1},
          {Create, 2},
          {Open, 2},
          {Remove, 1},
          {Release, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const Step& s : c.steps) {
            HostView& view = views[size_t(s.view)];
            switch (s.op) {
            case Create:
                create(s.view);
                break;
            case Open:
                view.open();
                break;
            case Remove:
                view.remove();
                break;
            case Release:
                view.release();
                break;
            default:
                FAIL() << "not a step of this table";
            }
        }
        expectEveryOpenViewFollowsThePlayedPage();
        // The processor counts exactly the open views: frames are captured while one is.
        bool anyOpen = false;
        for (const HostView& view : views)
            anyOpen = anyOpen || (view.editor && view.isOpen());
        EXPECT_EQ(plugin->engine().editorOpen, anyOpen);
        for (HostView& view : views) {
            if (view.editor && view.isOpen())
                view.remove();
        }
        EXPECT_FALSE(plugin->engine().editorOpen);
    }
}

// The host releases the plug-in while it still holds views, some open, one typing into
// the text field, then goes on calling into them: none may touch the freed record.
TEST_F(EditorViews, ViewsOutlivingThePluginReadAndWriteNothing) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"the earlier of two open views typing",
         {{Create, 0}, {Open, 0}, {Create, 1}, {Open, 1}, {Type, 0}, {ReleasePlugin}}},
        {"the later of two open views typing",
         {{Create, 0}, {Open, 0}, {Create, 1}, {Open, 1}, {Type, 1}, {ReleasePlugin}}},
        {"a view removed and attached again, typing",
         {{Create, 0}, {Open, 0}, {Create, 1}, {Remove, 0}, {Open, 0}, {Type, 0}, {ReleasePlugin}}},
        {"an open view and a later one never opened",
         {{Create, 0}, {Open, 0}, {Type, 0}, {Create, 1}, {ReleasePlugin}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const Step& s : c.steps) {
            HostView& view = views[size_t(s.view)];
            switch (s.op) {
            case Create:
                create(s.view);
                break;
            case Open:
                view.open();
                break;
            case Remove:
                view.remove();
                break;
            case Type: {
                view.editor->getDisplay()->showScreen(kScreenMenu, 1);
                view.driver->renderAll();
                view.driver->click(16 + 200, 32 + 147);
                ASSERT_TRUE(view.editor->getDisplay()->menuView2->textField->isEditing());
                view.driver->typeText("typed");
                break;
            }
            case ReleasePlugin:
                plugin.reset();
                break;
            default:
                FAIL() << "not a step of this table";
            }
        }
        for (size_t k = 0; k < views.size(); ++k) {
            HostView& view = views[k];
            if (!view.editor)
                continue;
            SCOPED_TRACE("view " + std::to_string(k));
            EXPECT_EQ(view.editor->getEngine(), nullptr);
            if (view.isOpen()) {
                view.tick();
                view.driver->click(16 + 200, 32 + 147);
                view.driver->typeText("more");
                view.editor->drawPendingFrames();
                view.editor->refreshDisplay();
            }
            // Removing a typing view takes its entry: it must go nowhere.
            view.release();
        }
    }
}

// The host destroys the processor and connects a new one while the views stay open:
// the new processor learns of every open view and they draw what it plays.
TEST_F(EditorViews, ANewProcessorConnectedUnderOpenViewsServesThem) {
    for (bool controllerFirst : {true, false}) {
        SCOPED_TRACE(controllerFirst ? "controller connected first" : "processor connected first");
        TearDown();
        SetUp();
        create(0);
        views[0].open();
        create(1);
        views[1].open();
        DisplayEngine* old = &plugin->engine();
        plugin->instance().disconnect();
        EXPECT_EQ(views[0].editor->getEngine(), nullptr);
        EXPECT_EQ(views[1].editor->getEngine(), nullptr);

        PClassInfo info{};
        for (int32 i = 0; i < factory->countClasses(); ++i) {
            if (factory->getClassInfo(i, &info) == kResultOk &&
                std::string(info.category) == kVstAudioEffectClass)
                break;
        }
        Vst::IComponent* fresh = nullptr;
        ASSERT_EQ(factory->createInstance(info.cid, Vst::IComponent::iid,
                                          reinterpret_cast<void**>(&fresh)),
                  kResultOk);
        ASSERT_EQ(fresh->initialize(&plugin->instance().host()), kResultOk);
        FUnknownPtr<Vst::IAudioProcessor> processor(fresh);
        FUnknownPtr<Vst::IConnectionPoint> freshPoint(fresh);
        ASSERT_TRUE(processor && freshPoint);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 44100.0};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(fresh->setActive(true), kResultOk);
        Vst::IConnectionPoint* controllerPoint = plugin->instance().controllerConnection();
        if (controllerFirst) {
            ASSERT_EQ(controllerPoint->connect(freshPoint), kResultOk);
            ASSERT_EQ(freshPoint->connect(controllerPoint), kResultOk);
        } else {
            ASSERT_EQ(freshPoint->connect(controllerPoint), kResultOk);
            ASSERT_EQ(controllerPoint->connect(freshPoint), kResultOk);
        }

        DisplayEngine* engine = views[0].editor->getEngine();
        ASSERT_NE(engine, nullptr);
        EXPECT_NE(engine, old);
        EXPECT_EQ(views[1].editor->getEngine(), engine);
        EXPECT_TRUE(engine->editorOpen);

        IPtr<vsthost::EventList> events = owned(new vsthost::EventList);
        vsthost::ProcessBuffers buffers({}, {2}, 512);
        uint32_t rows[16] = {};
        rows[5] = 0x8001;
        events->addSysex(dotPageMessage(0, rows), 0);
        ASSERT_EQ(processor->process(buffers.prepare(64, events, nullptr)), kResultOk);
        views[1].tick();
        for (HostView& view : views) {
            if (!view.editor)
                continue;
            EXPECT_TRUE(view.showsLit(5, 0));
            EXPECT_TRUE(view.showsLit(5, 15));
            EXPECT_FALSE(view.showsLit(5, 7));
        }

        // Its count of open views is right: the last close stops the frames.
        views[0].remove();
        EXPECT_TRUE(engine->editorOpen);
        views[1].remove();
        EXPECT_FALSE(engine->editorOpen);

        controllerPoint->disconnect(freshPoint);
        freshPoint->disconnect(controllerPoint);
        fresh->setActive(false);
        fresh->terminate();
        fresh->release();
    }
}

// Two windows of one instance each keep the screen they show. EDIT in a view that is
// not on the dot editor opens it there on the page being edited and moves no other
// view; in a view already on it, it turns the page. The screen the state saves is the
// last one a user chose, in whichever view.
TEST_F(EditorViews, EachViewKeepsTheScreenItShows) {
    constexpr int kMainX = 80, kMenuX = 240, kEditX = 400;
    struct Click {
        const char* name;
        int view;
        int x;
        int32_t screen0, screen1; // what each view shows afterwards
        int32_t editPage;
        int32_t savedScreen;
    };
    const Click clicks[] = {
        {"EDIT in view 0 opens page 1", 0, kEditX, kScreenEditor, kScreenMain, 0, kScreenEditor},
        {"EDIT in view 1, on the main screen, opens page 1 there", 1, kEditX, kScreenEditor,
         kScreenEditor, 0, kScreenEditor},
        {"MAIN in view 1", 1, kMainX, kScreenEditor, kScreenMain, 0, kScreenMain},
        {"EDIT in view 0, on the editor, turns its page", 0, kEditX, kScreenEditor, kScreenMain, 1,
         kScreenEditor},
        {"MENU in view 1", 1, kMenuX, kScreenEditor, kScreenMenu, 1, kScreenMenu},
        {"EDIT in view 1 opens the page view 0 shows", 1, kEditX, kScreenEditor, kScreenEditor, 1,
         kScreenEditor},
        {"EDIT in view 1, now on the editor, turns the page", 1, kEditX, kScreenEditor,
         kScreenEditor, 2, kScreenEditor},
        {"MAIN in view 0", 0, kMainX, kScreenMain, kScreenEditor, 2, kScreenMain},
    };
    create(0);
    create(1);
    views[0].open();
    views[1].open();
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.name);
        views[size_t(c.view)].driver->click(c.x, 8);
        const int32_t expected[2] = {c.screen0, c.screen1};
        for (int k = 0; k < 2; ++k) {
            const MainVSTGUIEditor::ContDisplay& display = *views[size_t(k)].editor->getDisplay();
            EXPECT_EQ(display.currentItem->screenGroup, expected[k]) << "view " << k;
            if (expected[k] == kScreenEditor) {
                EXPECT_FLOAT_EQ(display.editorView1->pageIndicator->getValueNormalized(),
                                float(c.editPage) / 9.0f)
                    << "view " << k;
            }
        }
        EXPECT_EQ(plugin->engine().editPage, c.editPage);
        EXPECT_EQ(plugin->engine().uiScreen, c.savedScreen);
    }
}

} // namespace
} // namespace lumipane::test
