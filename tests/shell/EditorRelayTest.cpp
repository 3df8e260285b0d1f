// The controller's side of the editor: a failing editor must not throw into
// the host, neither while its view is made nor while the controller relays
// the processor's messages to it. The editor drops in through the
// controller's editor factory, which the built module does not install yet,
// so the controller is linked here directly.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "DisplayEngine.h"
#include "MainVSTController.h"
#include "hosting/ConnectionProxy.h"
#include "public.sdk/source/common/pluginview.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane {
namespace {

// Every relay call fails, as an editor that runs out of memory while drawing.
class FailingEditor : public EditorRelay {
  public:
    bool isOpen() const override { return true; }
    void attachEngine(DisplayEngine*) override { throw std::bad_alloc(); }
    void detachEngine() override { throw std::bad_alloc(); }
    bool readPendingFrames(std::vector<DisplayFrame>&) override { throw std::bad_alloc(); }
    void drawFrames(const std::vector<DisplayFrame>&) override { throw std::bad_alloc(); }
    void refreshDisplay() override { throw std::runtime_error("no window"); }
    void onValueUpdate(int32_t) override { throw std::bad_alloc(); }
};

FailingEditor failingEditor;

// Keeps the engine it was given, as an editor reading the record does.
class AttachedEditor : public EditorRelay {
  public:
    bool isOpen() const override { return true; }
    void attachEngine(DisplayEngine* address) override { engine = address; }
    void detachEngine() override {
        engine = nullptr;
        ++detaches;
    }
    bool readPendingFrames(std::vector<DisplayFrame>&) override { return engine != nullptr; }
    void drawFrames(const std::vector<DisplayFrame>&) override {}
    void refreshDisplay() override {}
    void onValueUpdate(int32_t) override {}
    DisplayEngine* engine = nullptr;
    int detaches = 0;
};

AttachedEditor attachedEditor;

IPlugView* viewWithAttachedEditor(MainVSTController&, EditorRelay*& relay) {
    relay = &attachedEditor;
    return new CPluginView;
}

IPlugView* viewWithFailingEditor(MainVSTController&, EditorRelay*& relay) {
    relay = &failingEditor;
    return new CPluginView;
}

IPlugView* viewThatCannotBeMade(MainVSTController&, EditorRelay*&) {
    throw std::bad_alloc();
}

class EditorRelayTest : public ::testing::Test {
  protected:
    void TearDown() override { MainVSTController::setEditorFactory(nullptr); }

    IPtr<MainVSTController> controller = owned(new MainVSTController);
};

TEST_F(EditorRelayTest, ViewThatCannotBeMadeIsNoView) {
    MainVSTController::setEditorFactory(&viewThatCannotBeMade);
    IPlugView* view = reinterpret_cast<IPlugView*>(1);
    EXPECT_NO_THROW(view = controller->createView(ViewType::kEditor));
    EXPECT_EQ(view, nullptr);
}

struct RelayCase {
    const char* id;
    tresult result;
};

TEST_F(EditorRelayTest, EditorFailuresStayInsideTheRelay) {
    MainVSTController::setEditorFactory(&viewWithFailingEditor);
    IPtr<IPlugView> view = owned(controller->createView(ViewType::kEditor));
    ASSERT_TRUE(view);

    const RelayCase cases[] = {
        {"Processor:openGUI", kOutOfMemory},       {"Processor:gbTimer", kOutOfMemory},
        {"Processor:uiUpdate", kInternalError},    {"Processor:setState", kInternalError},
        {"GUIEditor:gbValueUpdate", kOutOfMemory},
    };
    DisplayEngine engine;
    const DisplayEngine* address = &engine;
    for (const RelayCase& c : cases) {
        SCOPED_TRACE(c.id);
        IPtr<IMessage> message = owned(new HostMessage);
        message->setMessageID(c.id);
        message->getAttributes()->setBinary("gbset", &address, sizeof(address));
        message->getAttributes()->setInt("tag", 0x1001);
        message->getAttributes()->setFloat("val", 1.0);
        tresult result = kResultOk;
        EXPECT_NO_THROW(result = controller->notify(message));
        EXPECT_EQ(result, c.result);
    }
}

// A host may release the processor before it closes the view: the editor has to
// hear that its engine is going before the record is freed.
TEST_F(EditorRelayTest, EditorLetsGoOfTheEngineWhenTheProcessorGoes) {
    MainVSTController::setEditorFactory(&viewWithAttachedEditor);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    IPtr<IPlugView> view = owned(controller->createView(ViewType::kEditor));
    ASSERT_TRUE(view);
    DisplayEngine engine;
    const DisplayEngine* address = &engine;
    auto openGui = [&] {
        IPtr<IMessage> message = owned(new HostMessage);
        message->setMessageID("Processor:openGUI");
        message->getAttributes()->setBinary("gbset", &address, sizeof(address));
        EXPECT_EQ(controller->notify(message), kResultOk);
        ASSERT_EQ(attachedEditor.engine, &engine);
    };
    attachedEditor = AttachedEditor();

    // The host cuts the connection to the processor.
    openGui();
    IPtr<IConnectionPoint> processorSide = owned(new vsthost::ConnectionProxy(nullptr));
    ASSERT_EQ(controller->connect(processorSide), kResultOk);
    EXPECT_EQ(controller->disconnect(processorSide), kResultOk);
    EXPECT_EQ(attachedEditor.engine, nullptr);
    EXPECT_EQ(attachedEditor.detaches, 1);

    // The host terminates the controller.
    openGui();
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(attachedEditor.engine, nullptr);
    EXPECT_EQ(attachedEditor.detaches, 2);
}

TEST_F(EditorRelayTest, EditorFailingToDetachStaysInsideTheController) {
    MainVSTController::setEditorFactory(&viewWithFailingEditor);
    IPtr<IPlugView> view = owned(controller->createView(ViewType::kEditor));
    ASSERT_TRUE(view);
    EXPECT_NO_THROW(controller->disconnect(nullptr));
    EXPECT_NO_THROW(controller->terminate());
}

} // namespace
} // namespace lumipane
