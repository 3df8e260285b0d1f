/*
 * Implements the test host. loadBundle loads the bundle and reports the loader's error through
 * gtest. PluginHarness creates one connected instance, sets it up for 32-bit realtime processing
 * and activates it, then deactivates it on destruction. process sends one block through shared
 * buffers and lists; the send functions build editor messages and notify the component directly;
 * and every message the component sends back is recorded in seen under seenMutex. engine() finds
 * the processor's engine through an address the processor attaches to its getState message, so it
 * runs saveState once and caches the pointer.
 */
#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "public.sdk/source/common/memorystream.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::test {

std::unique_ptr<vsthost::LoadedModule> loadBundle() {
    std::string error;
    auto module = vsthost::LoadedModule::load(LUMIPANE_BUNDLE_PATH, error);
    // EXPECT rather than ASSERT, because gtest's ASSERT needs a void function and this one returns
    // a value; callers ASSERT on the null result themselves.
    EXPECT_TRUE(module) << error;
    return module;
}

PluginHarness::PluginHarness(vsthost::LoadedModule& module, double sampleRate, int maxBlock)
    : PluginHarness(module.factory(), sampleRate, maxBlock) {}

PluginHarness::PluginHarness(IPluginFactory* factory, double sampleRate, int maxBlock) {
    std::string error;
    plugin = vsthost::PluginInstance::create(factory, error);
    if (!plugin) {
        ADD_FAILURE() << error;
        // The rest of set-up is skipped and plugin stays null; the destructor checks for that
        // case.
        return;
    }
    plugin->observeComponentMessages([this](IMessage* message) {
        SeenMessage entry;
        // getMessageID may be null, and the empty string keeps the record comparable as a string.
        entry.id = message->getMessageID() ? message->getMessageID() : "";
        if (IAttributeList* attributes = message->getAttributes()) {
            Steinberg::int64 tag = 0;
            // Every attribute is optional; the has flags tell a missing attribute apart from a
            // zero value.
            entry.hasTag = attributes->getInt("tag", tag) == kResultOk;
            entry.tag = tag;
            entry.hasValue = attributes->getFloat("val", entry.value) == kResultOk;
            const void* data = nullptr;
            uint32 size = 0;
            if (attributes->getBinary("gbset", data, size) == kResultOk) {
                entry.hasAddress = true;
                // The bytes are copied into the record so they remain after the callback returns.
                entry.address.assign(static_cast<const uint8_t*>(data),
                                     static_cast<const uint8_t*>(data) + size);
            }
        }
        // Hosts send from any thread: a restore on a worker while the UI thread ticks.
        std::lock_guard<std::mutex> lock(seenMutex);
        seen.push_back(std::move(entry));
    });
    eventList = owned(new vsthost::EventList);
    changeList = owned(new vsthost::ParameterChanges);
    // No audio inputs and one two-channel output, matching the buses the processor offers.
    processBuffers = std::make_unique<vsthost::ProcessBuffers>(std::vector<int>{},
                                                               std::vector<int>{2}, maxBlock);

    // Processing is set up before setActive(true), as the VST 3 call order requires.
    ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
    EXPECT_EQ(processor()->setupProcessing(setup), kResultOk);
    EXPECT_EQ(component()->setActive(true), kResultOk);
}

PluginHarness::~PluginHarness() {
    // Only an instance that was created was also activated, so only that one is deactivated.
    if (plugin)
        component()->setActive(false);
}

tresult PluginHarness::process(int samples, bool withEvents, bool withChanges) {
    // Passing null instead of an empty list lets a test send a block that has no event or change
    // list at all.
    ProcessData& data = processBuffers->prepare(samples, withEvents ? eventList.get() : nullptr,
                                                withChanges ? changeList.get() : nullptr);
    const tresult result = processor()->process(data);
    // Both lists are emptied after every block, so each call starts from empty lists.
    eventList->clear();
    changeList->clear();
    return result;
}

tresult PluginHarness::send(const char* messageId) {
    return plugin->sendToComponent(messageId);
}

tresult PluginHarness::sendValueChange(int64_t tag, double value) {
    IMessage* message = plugin->createMessage("GUIEditor:gbValueChange");
    message->getAttributes()->setInt("tag", tag);
    message->getAttributes()->setFloat("val", value);
    // The message goes straight to the component's connection point, as the editor's side would
    // send it, and the caller's reference is released afterwards.
    const tresult result = plugin->componentConnection()->notify(message);
    message->release();
    return result;
}

tresult PluginHarness::sendFileSelect(int64_t tag, const std::vector<uint8_t>& pathBytes) {
    IMessage* message = plugin->createMessage("GUIEditor:gbFileSelect");
    message->getAttributes()->setInt("tag", tag);
    // The bytes are sent exactly as given; the string overload adds the NUL through pathAttribute.
    message->getAttributes()->setBinary("path", pathBytes.data(), uint32(pathBytes.size()));
    const tresult result = plugin->componentConnection()->notify(message);
    message->release();
    return result;
}

tresult PluginHarness::sendFileSelect(int64_t tag, const std::string& path) {
    return sendFileSelect(tag, pathAttribute(path));
}

std::vector<std::string> PluginHarness::seenIds() const {
    std::vector<std::string> ids;
    for (const SeenMessage& message : seen)
        ids.push_back(message.id);
    return ids;
}

std::vector<uint8_t> PluginHarness::saveState() {
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    EXPECT_EQ(component()->getState(stream), kResultOk);
    const char* data = stream->getData();
    return std::vector<uint8_t>(data, data + stream->getSize());
}

tresult PluginHarness::loadState(const std::vector<uint8_t>& bytes) {
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    int32 written = 0;
    // MemoryStream::write takes a non-const pointer; the stream is then rewound so setState reads
    // from the start.
    stream->write(const_cast<uint8_t*>(bytes.data()), int32(bytes.size()), &written);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return component()->setState(stream);
}

DisplayEngine& PluginHarness::engine() {
    // The address is looked up once and cached in engineRecord.
    if (!engineRecord) {
        // getState makes the processor send messages; only those after the index taken here are
        // scanned, and seen is cut back to it afterwards, so the lookup leaves nothing in what
        // tests inspect.
        const size_t before = seen.size();
        saveState();
        for (size_t i = before; i < seen.size(); ++i) {
            // Only a binary attribute exactly the size of a pointer is taken as the address; if
            // several qualify, the last one wins.
            if (seen[i].id == "Processor:getState" &&
                seen[i].address.size() == sizeof(DisplayEngine*))
                std::memcpy(&engineRecord, seen[i].address.data(), sizeof(DisplayEngine*));
        }
        seen.resize(before);
    }
    if (!engineRecord)
        throw std::runtime_error("the processor sent no engine address");
    return *engineRecord;
}

std::vector<uint8_t> pathAttribute(const std::string& path) {
    std::vector<uint8_t> bytes(path.begin(), path.end());
    // The NUL is part of the attribute, so "a" gives two bytes.
    bytes.push_back(0);
    return bytes;
}

std::string narrow(const Steinberg::char16* text) {
    std::string out;
    // Each 16-bit unit is cut down to its low byte, which keeps the text intact only for ASCII.
    for (; *text; ++text)
        out.push_back(char(*text));
    return out;
}

} // namespace lumipane::test
