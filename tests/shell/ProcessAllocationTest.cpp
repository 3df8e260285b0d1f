// process() must not touch the heap: every allocation of the process is
// counted while a dense block runs through the loaded plug-in.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Commands.h"
#include "ParameterChanges.h"
#include "PluginHarness.h"
#include "SysexCodec.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace lumipane::test {
namespace {

TEST(ProcessAllocation, DenseBlocksAllocateNothing) {
    auto module = loadBundle();
    ASSERT_TRUE(module);
    PluginHarness plugin(*module);
    plugin.send("GUIEditor:openGUI");

    DisplayEngine sender;
    for (int r = 0; r < kPageRows; ++r)
        sender.dotPages[0][r] = 0x1234u + uint32_t(r);
    encodePageMessage(sender);
    const std::vector<uint8_t> text = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 'L',
                                       'U',  'M',  'I',  'P',  'A',  'N',  'E',  ' ',  'S',
                                       'C',  'R',  'O',  'L',  'L',  'S',  0x00, 0xF7};

    for (int block = 0; block < 200; ++block) {
        for (int i = 0; i < 32; ++i)
            plugin.events().addNoteOn(i % 16, 0.1f * float(i % 10), i * 16);
        plugin.events().addSysex(sender.pageMessage, kPageMessageSize, 100);
        plugin.events().addSysex(text, 200);
        plugin.changes().add(channelParameterId(block % 16, kVolumeController), 0.5);
        plugin.changes().add(channelParameterId(block % 16, kProgramChangeController),
                             double(block % 128) / 127.0);
        plugin.changes().add(kBypassParameterId, block % 50 == 0 ? 1.0 : 0.0);
        counting = true;
        plugin.process(512);
        counting = false;
        if (block % 10 == 0)
            plugin.send("GUIEditor:gbTimer");
    }
    EXPECT_EQ(allocations.load(), 0);

    // The count does see the plug-in's own allocations: creating an instance
    // inside the module is counted.
    Steinberg::PClassInfo info{};
    ASSERT_EQ(module->factory()->getClassInfo(0, &info), Steinberg::kResultOk);
    void* object = nullptr;
    counting = true;
    module->factory()->createInstance(info.cid, Steinberg::FUnknown::iid, &object);
    counting = false;
    ASSERT_NE(object, nullptr);
    static_cast<Steinberg::FUnknown*>(object)->release();
    EXPECT_GT(allocations.load(), 0);
    // The load reached the engine.
    EXPECT_EQ(plugin.engine().dotPages[0][3], 0x1237u);
}

} // namespace
} // namespace lumipane::test
