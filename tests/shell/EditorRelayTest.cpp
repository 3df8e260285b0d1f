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
#include "public.sdk/source/common/pluginview.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane {
namespace {

// Every relay call fails, as an editor that runs out of memory while drawing.
class FailingEditor : public EditorRelay {
  public:
    void attachEngine(DisplayEngine*) override { throw std::bad_alloc(); }
    void drawPendingFrames() override { throw std::bad_alloc(); }
    void refreshDisplay() override { throw std::runtime_error("no window"); }
    void onValueUpdate(int32_t) override { throw std::bad_alloc(); }
};

FailingEditor failingEditor;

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

} // namespace
} // namespace lumipane
