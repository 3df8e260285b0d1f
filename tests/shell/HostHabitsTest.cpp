// Habits of real hosts played against the loaded bundle: process calls at the edges
// of what the interface allows, block sizes that change every call, offline rendering
// far faster than the editor's clock, sample-rate changes between activations, the
// state calls from a thread other than the view's, deactivation while a view draws,
// views made before or after a restore, and content scales given in any order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "IOffscreenPlugView.h"
#include "ShellFixture.h"
#include "SysexCodec.h"
#include "base/source/fobject.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/vstspeaker.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::test {
namespace {

constexpr int kLargestBlock = 8192;

// An R-Format message writing `page` with `firstRow` as its top row.
std::vector<uint8_t> pageMessage(int page, uint32_t firstRow) {
    DisplayEngine sender;
    sender.editPage = page;
    std::memset(sender.dotPages[page], 0, sizeof sender.dotPages[page]);
    sender.dotPages[page][0] = firstRow;
    encodePageMessage(sender);
    return std::vector<uint8_t>(sender.pageMessage, sender.pageMessage + kPageMessageSize);
}

// An R-Format message showing `page` for the display time. Page 0 shows itself when
// written; the others are shown by this message.
std::vector<uint8_t> showMessage(int page) {
    std::vector<uint8_t> m = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x20, 0x00, uint8_t(page)};
    int sum = 0;
    for (size_t i = 5; i < m.size(); ++i)
        sum += m[i];
    m.push_back(uint8_t((128 - sum % 128) % 128));
    m.push_back(0xF7);
    return m;
}

// Writes `page` and shows it at `offset`.
void playPage(PluginHarness& plugin, int page, uint32_t firstRow, int offset) {
    plugin.events().addSysex(pageMessage(page, firstRow), offset);
    plugin.events().addSysex(showMessage(page), offset);
}

ParamID volumeParameter(int channel) {
    return ParamID(0x10000 + channel * 256 + 7);
}

void reactivate(PluginHarness& plugin, double rate, int maxBlock, int32 mode = kRealtime) {
    ASSERT_EQ(plugin.component()->setActive(false), kResultOk);
    ProcessSetup setup{mode, kSample32, maxBlock, rate};
    ASSERT_EQ(plugin.processor()->setupProcessing(setup), kResultOk);
    ASSERT_EQ(plugin.component()->setActive(true), kResultOk);
}

// A view of the loaded module's editor as a host holds it, drawn off-screen and
// driven by the host's clock.
class OffscreenView {
  public:
    explicit OffscreenView(IEditController* controller) {
        view = owned(controller->createView(ViewType::kEditor));
        if (!view)
            return;
        IOffscreenPlugView* extension = nullptr;
        if (view->queryInterface(IOffscreenPlugView::iid, reinterpret_cast<void**>(&extension)) ==
            kResultOk)
            offscreen = owned(extension);
    }
    ~OffscreenView() {
        if (open)
            view->removed();
    }
    bool valid() const { return view && offscreen; }
    IPlugView* plugView() { return view; }

    bool attach() {
        open = offscreen->attachedOffscreen() == kResultOk;
        return open;
    }
    void advance(uint32 milliseconds) {
        EXPECT_EQ(offscreen->advanceOffscreen(milliseconds), kResultOk);
    }
    std::vector<uint32> picture() {
        ViewRect size;
        EXPECT_EQ(view->getSize(&size), kResultOk);
        std::vector<uint32> pixels(size_t(size.getWidth()) * size_t(size.getHeight()), 0);
        EXPECT_EQ(offscreen->readOffscreenPixels(pixels.data(), size.getWidth(), size.getHeight(),
                                                 size.getWidth()),
                  kResultOk);
        return pixels;
    }
    ViewRect size() {
        ViewRect rect;
        EXPECT_EQ(view->getSize(&rect), kResultOk);
        return rect;
    }

  private:
    IPtr<IPlugView> view;
    IPtr<IOffscreenPlugView> offscreen;
    bool open = false;
};

// How many pixels two pictures of the same size differ in.
size_t differingPixels(const std::vector<uint32>& a, const std::vector<uint32>& b) {
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

// The picture a fresh instance's fresh view shows after one block holding only `page`'s
// message: what any view of an instance whose last input was that page must show.
std::vector<uint32> referencePicture(vsthost::LoadedModule& module, int page, uint32_t row) {
    PluginHarness reference(module);
    playPage(reference, page, row, 0);
    reference.process(64);
    OffscreenView view(reference.controller());
    EXPECT_TRUE(view.valid() && view.attach());
    view.advance(100);
    return view.picture();
}

class HostHabits : public ShellTest {
  protected:
    void SetUp() override {
        module = loadBundle();
        ASSERT_TRUE(module);
        harness = std::make_unique<PluginHarness>(*module, 44100.0, kLargestBlock);
    }
};

// Process calls hosts make at the interface's edges: parameter flushes without samples,
// missing lists, missing or partial buffers. Each still applies its input and the next
// ordinary block runs as usual.
struct EdgeCase {
    const char* name;
    int samples;
    bool events;
    bool changes;
    std::function<void(ProcessData&)> damage;
};

TEST_F(HostHabits, ProcessCallsAtTheEdgesApplyTheirInputAndLeaveTheNextBlockIntact) {
    const EdgeCase cases[] = {
        {"no samples (a parameter flush)", 0, true, true, nullptr},
        {"no samples and no buffers", 0, true, true,
         [](ProcessData& d) {
             d.numOutputs = 0;
             d.outputs = nullptr;
         }},
        {"no event list", 64, false, true, nullptr},
        {"no parameter list", 64, true, false, nullptr},
        {"neither list", 64, false, false, nullptr},
        {"no output buses", 64, true, true,
         [](ProcessData& d) {
             d.numOutputs = 0;
             d.outputs = nullptr;
         }},
        {"a bus count without buses", 64, true, true, [](ProcessData& d) { d.outputs = nullptr; }},
        {"no channel pointers", 64, true, true,
         [](ProcessData& d) { d.outputs[0].channelBuffers32 = nullptr; }},
        {"one channel pointer missing", 64, true, true,
         [](ProcessData& d) { d.outputs[0].channelBuffers32[1] = nullptr; }},
        {"negative sample count", -5, true, true, nullptr},
    };
    int round = 0;
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int page = round % kPageCount;
        const int channel = round % kChannelCount;
        const uint32_t row = 0x8000u >> (round % 16);
        const int volume = 10 + round;
        playPage(*harness, page, row, 0);
        int32 index = 0;
        harness->changes()
            .addParameterData(volumeParameter(channel), index)
            ->addPoint(0, volume / 127.0, index);
        ProcessData& data = harness->buffers().prepare(std::max(c.samples, 0),
                                                       c.events ? &harness->events() : nullptr,
                                                       c.changes ? &harness->changes() : nullptr);
        // The damage is done to copies: the harness's buses stay whole for the next block.
        ProcessData call = data;
        call.numSamples = c.samples;
        AudioBusBuffers bus = data.outputs[0];
        float* left = bus.channelBuffers32[0];
        float* right = bus.channelBuffers32[1];
        float* channels[2] = {left, right};
        bus.channelBuffers32 = channels;
        call.outputs = &bus;
        if (c.damage)
            c.damage(call);
        EXPECT_EQ(harness->processor()->process(call), kResultOk);
        harness->events().clear();
        harness->changes().clear();

        DisplayEngine& engine = harness->engine();
        if (c.events) {
            EXPECT_EQ(engine.dotPages[page][0], row);
            EXPECT_EQ(engine.shownPage, page);
        }
        if (c.changes) {
            EXPECT_EQ(engine.channels[channel].volume, volume);
        }

        // The next ordinary block: its page is taken and its output is silence.
        harness->buffers().fillOutputs(0.5f);
        playPage(*harness, 9 - page, ~row & 0xFFFF, 10);
        ASSERT_EQ(harness->process(256), kResultOk);
        EXPECT_EQ(engine.dotPages[9 - page][0], ~row & 0xFFFF);
        EXPECT_EQ(engine.shownPage, 9 - page);
        EXPECT_TRUE(std::all_of(left, left + 256, [](float s) { return s == 0.0f; }));
        EXPECT_TRUE(std::all_of(right, right + 256, [](float s) { return s == 0.0f; }));
        ++round;
    }
}

// Samples from a page's arrival at offset 0 until the display returns to the bars,
// with blocks of the sizes given in turn.
int64_t samplesUntilThePageGoes(PluginHarness& plugin, const std::vector<int>& sizes) {
    playPage(plugin, 3, 0x0F0F, 0);
    int64_t elapsed = 0;
    for (size_t i = 0; elapsed < 60 * 192000; ++i) {
        const int size = sizes[i % sizes.size()];
        plugin.process(size);
        elapsed += size;
        if (plugin.engine().shownPage < 0)
            return elapsed;
    }
    return -1;
}

// The page's display time in samples at the engine's rate.
double displayTimeInSamples(PluginHarness& plugin) {
    return double(plugin.engine().pageDisplayTime) * double(plugin.engine().sampleRate);
}

TEST_F(HostHabits, BlockSizesChangingEveryCallUpToTheLargestKeepTheDisplayClocks) {
    const std::vector<std::vector<int>> partitions = {
        {64},
        {kLargestBlock},
        {1, kLargestBlock, 17, 4096, 333, 2, kLargestBlock - 1, 128},
        {7, 1, 3},
    };
    for (const std::vector<int>& sizes : partitions) {
        SCOPED_TRACE("first block " + std::to_string(sizes.front()) + " of " +
                     std::to_string(sizes.size()));
        const double expected = displayTimeInSamples(*harness);
        const int64_t measured = samplesUntilThePageGoes(*harness, sizes);
        const int largest = *std::max_element(sizes.begin(), sizes.end());
        EXPECT_GE(double(measured), expected - 1.0);
        EXPECT_LE(double(measured), expected + largest + 1.0);
    }
}

TEST_F(HostHabits, EveryEventOfTheLargestBlockIsTakenAtItsOffset) {
    // Ten pages spread over one block of the largest size, the last at its last sample.
    for (int page = 0; page < kPageCount; ++page)
        playPage(*harness, page, 0x8000u >> page, page * (kLargestBlock - 1) / (kPageCount - 1));
    for (int channel = 0; channel < kChannelCount; ++channel)
        harness->events().addNoteOn(channel, 1.0f, channel * 500);
    ASSERT_EQ(harness->process(kLargestBlock), kResultOk);
    DisplayEngine& engine = harness->engine();
    for (int page = 0; page < kPageCount; ++page)
        EXPECT_EQ(engine.dotPages[page][0], 0x8000u >> page) << "page " << page;
    EXPECT_EQ(engine.shownPage, kPageCount - 1);
    for (int channel = 0; channel < kChannelCount; ++channel)
        EXPECT_GT(engine.partLevels[channel], 0.0f) << "channel " << channel;
}

TEST_F(HostHabits, SampleRateChangesBetweenActivationsTimeThePageAtTheNewRate) {
    for (double rate : {48000.0, 96000.0, 22050.0, 192000.0, 44100.0}) {
        SCOPED_TRACE(rate);
        reactivate(*harness, rate, kLargestBlock);
        EXPECT_EQ(harness->engine().sampleRate, float(rate));
        const double expected = displayTimeInSamples(*harness);
        EXPECT_NEAR(expected, 3.36 * rate, rate * 0.01);
        const int64_t measured = samplesUntilThePageGoes(*harness, {512});
        EXPECT_GE(double(measured), expected - 1.0);
        EXPECT_LE(double(measured), expected + 513.0);
    }
}

// An offline render goes through many minutes of song in largest blocks between two
// ticks of the editor's clock; the open view ends on the last page played, as a view of
// an instance that played only that page does.
TEST_F(HostHabits, OfflineRenderingFarFasterThanTheEditorsClockEndsOnTheLastPage) {
    reactivate(*harness, 44100.0, kLargestBlock, kOffline);
    OffscreenView view(harness->controller());
    ASSERT_TRUE(view.valid());
    ASSERT_TRUE(view.attach());
    view.advance(100);
    const std::vector<uint32> before = view.picture();

    // Ten minutes of song: a page every block, notes on every channel; the clock moves
    // on by one tick every two hundred blocks (about 37 s of song).
    const int blocks = int(10 * 60 * 44100 / kLargestBlock);
    for (int block = 0; block < blocks; ++block) {
        const int page = block % kPageCount;
        playPage(*harness, page, uint32_t(block) & 0xFFFF, block % 100);
        if (block < blocks - 40)
            harness->events().addNoteOn(block % kChannelCount, 0.8f, 200);
        ProcessData& data =
            harness->buffers().prepare(kLargestBlock, &harness->events(), &harness->changes());
        data.processMode = kOffline;
        ASSERT_EQ(harness->processor()->process(data), kResultOk);
        harness->events().clear();
        if (block % 200 == 0)
            view.advance(33);
    }
    const int lastPage = (blocks - 1) % kPageCount;
    const uint32_t lastRow = uint32_t(blocks - 1) & 0xFFFF;
    playPage(*harness, lastPage, lastRow, 0);
    ASSERT_EQ(harness->process(kLargestBlock), kResultOk);
    view.advance(33);
    view.advance(33);

    EXPECT_EQ(harness->engine().shownPage, lastPage);
    const std::vector<uint32> after = view.picture();
    EXPECT_GT(differingPixels(before, after), 0u);
    EXPECT_EQ(differingPixels(after, referencePicture(*module, lastPage, lastRow)), 0u);
}

// A state saved by an instance whose backlight and dot pages were changed.
std::vector<uint8_t> changedState(vsthost::LoadedModule& module) {
    PluginHarness source(module);
    playPage(source, 2, 0xFFFF, 0);
    source.process(64);
    source.engine().lcdColor = (source.engine().lcdColor + 1) % 8;
    return source.saveState();
}

TEST_F(HostHabits, StateCallsOnAnotherThreadAreShownByTheOpenViewOnItsOwn) {
    OffscreenView view(harness->controller());
    ASSERT_TRUE(view.valid());
    ASSERT_TRUE(view.attach());
    view.advance(100);
    const std::vector<uint32> before = view.picture();
    const std::vector<uint8_t> state = changedState(*module);

    std::vector<uint8_t> saved;
    tresult restored = kResultFalse;
    std::thread worker([&] {
        restored = harness->loadState(state);
        saved = harness->saveState();
    });
    worker.join();
    EXPECT_EQ(restored, kResultOk);
    EXPECT_EQ(saved, state);

    view.advance(100);
    const std::vector<uint32> after = view.picture();
    EXPECT_GT(differingPixels(before, after), 0u);
    OffscreenView fresh(harness->controller());
    ASSERT_TRUE(fresh.valid() && fresh.attach());
    fresh.advance(100);
    view.advance(33);
    EXPECT_EQ(differingPixels(view.picture(), fresh.picture()), 0u);
}

// A host's stream that hands the record out in pieces of `piece` bytes, answering each
// read with `status` (hosts differ: Wavelab returns a failure code with the bytes).
class PiecewiseStream : public FObject, public IBStream {
  public:
    PiecewiseStream(std::vector<uint8_t> bytes, int32 piece, tresult status)
        : bytes(std::move(bytes)), piece(piece), status(status) {}
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
        const int32 left = int32(bytes.size()) - position;
        const int32 count = std::max(0, std::min({numBytes, piece, left}));
        if (count > 0)
            std::memcpy(buffer, bytes.data() + position, size_t(count));
        position += count;
        if (numBytesRead)
            *numBytesRead = count;
        return count > 0 ? status : kResultFalse;
    }
    tresult PLUGIN_API write(void*, int32, int32*) override { return kResultFalse; }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override {
        if (mode != IBStream::kIBSeekSet || pos < 0 || pos > int64(bytes.size()))
            return kResultFalse;
        position = int32(pos);
        if (result)
            *result = pos;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override {
        if (pos)
            *pos = position;
        return kResultOk;
    }

    OBJ_METHODS(PiecewiseStream, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(IBStream)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)

  private:
    std::vector<uint8_t> bytes;
    int32 piece;
    tresult status;
    int32 position = 0;
};

struct StreamCase {
    const char* name;
    int32 piece;
    tresult status;
};

TEST_F(HostHabits, AStateHandedOverInPiecesOrWithAFailureCodeAlongsideItsBytesIsRestored) {
    const std::vector<uint8_t> state = changedState(*module);
    const std::vector<uint8_t> defaults = harness->saveState();
    ASSERT_NE(state, defaults);
    const StreamCase cases[] = {
        {"whole", 1 << 20, kResultOk},
        {"in pieces of seven bytes", 7, kResultOk},
        {"a byte at a time", 1, kResultOk},
        {"whole, with a failure code", 1 << 20, kResultFalse},
        {"in pieces, each with a failure code", 100, kResultFalse},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(harness->loadState(defaults), kResultOk);
        IPtr<PiecewiseStream> stream = owned(new PiecewiseStream(state, c.piece, c.status));
        EXPECT_EQ(harness->component()->setState(stream), kResultOk);
        EXPECT_EQ(harness->saveState(), state);
    }
    // A stream that ends early is still refused and changes nothing.
    ASSERT_EQ(harness->loadState(defaults), kResultOk);
    IPtr<PiecewiseStream> cut = owned(new PiecewiseStream(
        std::vector<uint8_t>(state.begin(), state.end() - 1), 100, kResultFalse));
    EXPECT_EQ(harness->component()->setState(cut), kResultFalse);
    EXPECT_EQ(harness->saveState(), defaults);
}

// A .vstpreset file as hosts keep one: the header ("VST3", version, class id, offset of
// the chunk list), the component's chunk, the controller's, then the chunk list.
constexpr int64 kPresetHeaderSize = 48;

struct PresetFile {
    std::vector<uint8_t> bytes;
    int64 componentOffset = kPresetHeaderSize;
    int64 componentSize = 0;
};

template <typename T> void appendLittleEndian(std::vector<uint8_t>& out, T value) {
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(uint8_t(uint64_t(value) >> (8 * i)));
}

PresetFile presetFile(const std::vector<uint8_t>& componentChunk) {
    PresetFile file;
    const std::vector<uint8_t> controllerChunk(40, 0xA5);
    const int64 controllerOffset = kPresetHeaderSize + int64(componentChunk.size());
    const int64 listOffset = controllerOffset + int64(controllerChunk.size());
    std::vector<uint8_t>& out = file.bytes;
    for (char c : std::string("VST3"))
        out.push_back(uint8_t(c));
    appendLittleEndian<int32>(out, 1);
    for (char c : std::string("0123456789ABCDEF0123456789ABCDEF"))
        out.push_back(uint8_t(c));
    appendLittleEndian<int64>(out, listOffset);
    out.insert(out.end(), componentChunk.begin(), componentChunk.end());
    out.insert(out.end(), controllerChunk.begin(), controllerChunk.end());
    for (char c : std::string("List"))
        out.push_back(uint8_t(c));
    appendLittleEndian<int32>(out, 2);
    for (char c : std::string("Comp"))
        out.push_back(uint8_t(c));
    appendLittleEndian<int64>(out, kPresetHeaderSize);
    appendLittleEndian<int64>(out, int64(componentChunk.size()));
    for (char c : std::string("Cont"))
        out.push_back(uint8_t(c));
    appendLittleEndian<int64>(out, controllerOffset);
    appendLittleEndian<int64>(out, int64(controllerChunk.size()));
    file.componentSize = int64(componentChunk.size());
    return file;
}

// A stream over part of a file: `origin` and `length` bound it, seek and tell count from
// `origin`. The SDK's preset reader hands the component such a window on its chunk;
// other hosts hand the whole file, positioned at the chunk.
class FileWindowStream : public FObject, public IBStream {
  public:
    FileWindowStream(std::vector<uint8_t>& file, int64 origin, int64 length, int64 start)
        : file(file), origin(origin), length(length), position(start) {}
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
        const int64 count = std::max<int64>(0, std::min<int64>(numBytes, length - position));
        if (count > 0)
            std::memcpy(buffer, file.data() + origin + position, size_t(count));
        position += count;
        if (numBytesRead)
            *numBytesRead = int32(count);
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
        if (numBytes < 0)
            return kInvalidArgument;
        const size_t end = size_t(origin + position + numBytes);
        if (end > file.size())
            file.resize(end);
        std::memcpy(file.data() + origin + position, buffer, size_t(numBytes));
        position += numBytes;
        length = std::max(length, position);
        if (numBytesWritten)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override {
        const int64 base = mode == kIBSeekSet   ? 0
                           : mode == kIBSeekCur ? position
                           : mode == kIBSeekEnd ? length
                                                : -1;
        if (base < 0 || base + pos < 0 || base + pos > length)
            return kResultFalse;
        position = base + pos;
        if (result)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override {
        if (!pos)
            return kInvalidArgument;
        *pos = position;
        return kResultOk;
    }

    OBJ_METHODS(FileWindowStream, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(IBStream)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)

  private:
    std::vector<uint8_t>& file;
    int64 origin;
    int64 length;
    int64 position;
};

// The state through a .vstpreset file: saved at the component chunk's place in a file
// whose header is written already, restored from a window on the chunk and from the
// whole file positioned at it. Reading stops at the record's end, leaving the
// controller's chunk for the host; a chunk cut short inside its window is refused.
TEST_F(HostHabits, AStateInsideAPresetFileRoundTripsAndIsReadOnlyToItsEnd) {
    const std::vector<uint8_t> state = changedState(*module);
    const std::vector<uint8_t> defaults = harness->saveState();
    ASSERT_NE(state, defaults);

    // Saving: the host has written the header and hands the file positioned after it.
    PluginHarness source(*module);
    ASSERT_EQ(source.loadState(state), kResultOk);
    std::vector<uint8_t> saved(size_t(kPresetHeaderSize), 0x11);
    IPtr<FileWindowStream> out =
        owned(new FileWindowStream(saved, 0, kPresetHeaderSize, kPresetHeaderSize));
    ASSERT_EQ(source.component()->getState(out), kResultOk);
    int64 end = 0;
    ASSERT_EQ(out->tell(&end), kResultOk);
    EXPECT_EQ(end, kPresetHeaderSize + int64(state.size()));
    EXPECT_TRUE(std::all_of(saved.begin(), saved.begin() + kPresetHeaderSize, [](uint8_t b) {
        return b == 0x11;
    })) << "the header stays as the host wrote it";
    const std::vector<uint8_t> chunk(saved.begin() + kPresetHeaderSize, saved.end());
    EXPECT_EQ(chunk, state);

    PresetFile file = presetFile(chunk);
    struct WindowCase {
        const char* name;
        int64 origin, length, start;
    };
    const WindowCase windows[] = {
        {"a window on the chunk", file.componentOffset, file.componentSize, 0},
        {"the whole file at the chunk", 0, int64(file.bytes.size()), file.componentOffset},
    };
    for (const WindowCase& w : windows) {
        SCOPED_TRACE(w.name);
        ASSERT_EQ(harness->loadState(defaults), kResultOk);
        IPtr<FileWindowStream> in =
            owned(new FileWindowStream(file.bytes, w.origin, w.length, w.start));
        EXPECT_EQ(harness->component()->setState(in), kResultOk);
        EXPECT_EQ(harness->saveState(), state);
        int64 position = 0;
        ASSERT_EQ(in->tell(&position), kResultOk);
        EXPECT_EQ(w.origin + position, file.componentOffset + file.componentSize)
            << "the controller's chunk is left unread";
    }

    // The component chunk's window one byte short, the controller's bytes right behind it.
    ASSERT_EQ(harness->loadState(defaults), kResultOk);
    IPtr<FileWindowStream> cut =
        owned(new FileWindowStream(file.bytes, file.componentOffset, file.componentSize - 1, 0));
    EXPECT_EQ(harness->component()->setState(cut), kResultFalse);
    EXPECT_EQ(harness->saveState(), defaults);

    // The whole file from its first byte (old Cubase): its header is no record.
    IPtr<FileWindowStream> whole =
        owned(new FileWindowStream(file.bytes, 0, int64(file.bytes.size()), 0));
    EXPECT_EQ(harness->component()->setState(whole), kResultFalse);
    EXPECT_EQ(harness->saveState(), defaults);
}

// createView before the state calls and after them end on the same picture.
TEST_F(HostHabits, AViewMadeBeforeOrAfterTheRestoreShowsTheRestoredState) {
    const std::vector<uint8_t> state = changedState(*module);

    OffscreenView early(harness->controller());
    ASSERT_TRUE(early.valid() && early.attach());
    early.advance(100);
    const std::vector<uint32> defaults = early.picture();
    ASSERT_EQ(harness->loadState(state), kResultOk);
    early.advance(100);

    PluginHarness other(*module);
    ASSERT_EQ(other.loadState(state), kResultOk);
    OffscreenView late(other.controller());
    ASSERT_TRUE(late.valid() && late.attach());
    late.advance(100);

    // Made before the instance's first state call at all.
    PluginHarness third(*module);
    OffscreenView first(third.controller());
    ASSERT_TRUE(first.valid());
    ASSERT_EQ(third.loadState(state), kResultOk);
    ASSERT_TRUE(first.attach());
    first.advance(100);

    EXPECT_GT(differingPixels(defaults, early.picture()), 0u);
    EXPECT_EQ(differingPixels(early.picture(), late.picture()), 0u);
    EXPECT_EQ(differingPixels(first.picture(), late.picture()), 0u);
}

TEST_F(HostHabits, DeactivationWhileTheViewDrawsKeepsItsPictureAndReactivationResumes) {
    OffscreenView view(harness->controller());
    ASSERT_TRUE(view.valid() && view.attach());
    playPage(*harness, 4, 0x00FF, 0);
    harness->process(64);
    view.advance(100);
    const std::vector<uint32> shown = view.picture();

    ASSERT_EQ(harness->component()->setActive(false), kResultOk);
    for (int tick = 0; tick < 10; ++tick)
        view.advance(33);
    EXPECT_EQ(differingPixels(shown, view.picture()), 0u) << "inactive, the picture stays";

    ASSERT_EQ(harness->component()->setActive(true), kResultOk);
    playPage(*harness, 5, 0xF000, 0);
    harness->process(64);
    view.advance(100);
    EXPECT_EQ(differingPixels(view.picture(), referencePicture(*module, 5, 0xF000)), 0u);
}

// Calls the interface wants while the processor is inactive, made while it is active:
// old Bitwig and Cakewalk switch buses on and off, Wavelab sets the arrangement from
// inside its set-up. They are answered without harm and the display goes on.
struct ActiveCallCase {
    const char* name;
    std::function<tresult(PluginHarness&)> call;
    tresult expected;
};

TEST_F(HostHabits, BusCallsWhileActiveLeaveTheDisplayWorking) {
    const ActiveCallCase cases[] = {
        {"output bus off",
         [](PluginHarness& p) { return p.component()->activateBus(kAudio, kOutput, 0, false); },
         kResultOk},
        {"output bus on",
         [](PluginHarness& p) { return p.component()->activateBus(kAudio, kOutput, 0, true); },
         kResultOk},
        {"event bus off",
         [](PluginHarness& p) { return p.component()->activateBus(kEvent, kInput, 0, false); },
         kResultOk},
        {"event bus on",
         [](PluginHarness& p) { return p.component()->activateBus(kEvent, kInput, 0, true); },
         kResultOk},
        {"a bus that does not exist",
         [](PluginHarness& p) { return p.component()->activateBus(kAudio, kOutput, 3, false); },
         kInvalidArgument},
        {"the stereo arrangement again",
         [](PluginHarness& p) {
             SpeakerArrangement stereo = SpeakerArr::kStereo;
             return p.processor()->setBusArrangements(nullptr, 0, &stereo, 1);
         },
         kResultTrue},
        {"a mono arrangement",
         [](PluginHarness& p) {
             SpeakerArrangement mono = SpeakerArr::kMono;
             return p.processor()->setBusArrangements(nullptr, 0, &mono, 1);
         },
         kResultFalse},
        {"set-up again",
         [](PluginHarness& p) {
             ProcessSetup setup{kRealtime, kSample32, kLargestBlock, 48000.0};
             return p.processor()->setupProcessing(setup);
         },
         kResultOk},
    };
    int round = 0;
    for (const ActiveCallCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(*harness), c.expected);
        const int page = round % kPageCount;
        const uint32_t row = 0x8000u >> round;
        playPage(*harness, page, row, 5);
        harness->buffers().fillOutputs(0.25f);
        ASSERT_EQ(harness->process(128), kResultOk);
        EXPECT_EQ(harness->engine().dotPages[page][0], row);
        EXPECT_EQ(harness->engine().shownPage, page);
        const float* left = harness->buffers().output(0, 0);
        EXPECT_TRUE(std::all_of(left, left + 128, [](float v) { return v == 0.0f; }));
        ++round;
    }
}

// A host frame that answers resizeView by confirming the size through onSize at once,
// as hosts do that resize their window inside the call.
class ReenteringFrame : public IPlugFrame {
  public:
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override {
        ++calls;
        if (depth > 0) {
            ++nested;
            return kResultFalse;
        }
        ++depth;
        last = *newSize;
        confirmed = view->onSize(newSize) == kResultTrue;
        ViewRect now;
        view->getSize(&now);
        agreed = now.getWidth() == newSize->getWidth() && now.getHeight() == newSize->getHeight();
        --depth;
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int calls = 0, nested = 0, depth = 0;
    bool confirmed = false, agreed = false;
    ViewRect last;
};

enum class ScaleWhen { Never, BeforeOpen, AfterOpen, Both };
struct ScaleCase {
    const char* name;
    ScaleWhen when;
    std::vector<float> factors;
};

TEST_F(HostHabits, ContentScaleInAnyOrderSizesTheViewAndItsPicture) {
    const ScaleCase cases[] = {
        {"never", ScaleWhen::Never, {}},
        {"before the view opens", ScaleWhen::BeforeOpen, {2.0f}},
        {"after it opens", ScaleWhen::AfterOpen, {1.5f}},
        {"several times after", ScaleWhen::AfterOpen, {2.0f, 1.25f, 1.0f, 1.5f}},
        {"before and after", ScaleWhen::Both, {2.0f, 1.0f}},
        {"the same factor twice", ScaleWhen::AfterOpen, {2.0f, 2.0f}},
    };
    OffscreenView unscaled(harness->controller());
    ASSERT_TRUE(unscaled.valid());
    const ViewRect base = unscaled.size();

    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        OffscreenView view(harness->controller());
        ASSERT_TRUE(view.valid());
        ReenteringFrame frame;
        ASSERT_EQ(view.plugView()->setFrame(&frame), kResultOk);
        IPlugViewContentScaleSupport* scaling = nullptr;
        ASSERT_EQ(view.plugView()->queryInterface(IPlugViewContentScaleSupport::iid,
                                                  reinterpret_cast<void**>(&scaling)),
                  kResultOk);
        IPtr<IPlugViewContentScaleSupport> scale = owned(scaling);
        float last = 1.0f;
        size_t next = 0;
        if (c.when == ScaleWhen::BeforeOpen || c.when == ScaleWhen::Both) {
            EXPECT_EQ(scale->setContentScaleFactor(c.factors[next]), kResultTrue);
            last = c.factors[next++];
        }
        ASSERT_TRUE(view.attach());
        view.advance(33);
        for (; next < c.factors.size(); ++next) {
            EXPECT_EQ(scale->setContentScaleFactor(c.factors[next]), kResultTrue);
            last = c.factors[next];
            view.advance(33);
        }
        const ViewRect size = view.size();
        EXPECT_NEAR(size.getWidth(), base.getWidth() * last, 1.0);
        EXPECT_NEAR(size.getHeight(), base.getHeight() * last, 1.0);
        EXPECT_EQ(frame.nested, 0);
        if (frame.calls > 0) {
            EXPECT_TRUE(frame.confirmed) << "onSize with the size asked for is taken";
            EXPECT_TRUE(frame.agreed);
            EXPECT_EQ(frame.last.getWidth(), size.getWidth());
        }
        // The picture has the new size and shows the display: dark bar above, lit below.
        const std::vector<uint32> pixels = view.picture();
        ASSERT_EQ(pixels.size(), size_t(size.getWidth()) * size_t(size.getHeight()));
        auto brightness = [&](int x, int y) {
            const uint32 p = pixels[size_t(y) * size_t(size.getWidth()) + size_t(x)];
            return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        };
        EXPECT_LT(brightness(size.getWidth() / 5, int(8 * last)), 3u * 0x60);
        EXPECT_GT(brightness(size.getWidth() / 2, size.getHeight() / 2), 3u * 0x60);
        // A size other than the view's is refused, its own confirmed.
        ViewRect other(0, 0, size.getWidth() + 10, size.getHeight());
        EXPECT_EQ(view.plugView()->onSize(&other), kResultFalse);
        ViewRect same = size;
        EXPECT_EQ(view.plugView()->onSize(&same), kResultTrue);
        // Asked to check another size although it cannot resize (Ableton Live does), the
        // view answers with its own, where the host put it.
        ViewRect proposed(20, 30, 20 + size.getWidth() + 37, 30 + size.getHeight() - 11);
        EXPECT_EQ(view.plugView()->checkSizeConstraint(&proposed), kResultTrue);
        EXPECT_EQ(proposed.left, 20);
        EXPECT_EQ(proposed.top, 30);
        EXPECT_EQ(proposed.getWidth(), size.getWidth());
        EXPECT_EQ(proposed.getHeight(), size.getHeight());
        view.plugView()->setFrame(nullptr);
    }
}

} // namespace
} // namespace lumipane::test
