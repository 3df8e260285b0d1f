// The plug-in's processor as a host drives it, through the VST 3 interfaces
// of an instance made by the plug-in's own factory in this process: process
// calls with any event and parameter lists, editor messages with any
// attributes, state streams of any content, and the set-up calls in between.
// After each call the engine record must keep its invariants, and at the end
// the saved state must be a valid record.
//
// One processor serves every input: it is terminated and initialised again
// before each (which resets its record in place), with the editors it saw
// opened closed and bypass switched off, so each input starts alike. Making
// a new instance per input costs a hundred times more than the input itself.
//
// File requests go only to files in this program's scratch folder, and the
// clipboard commands are left out: they run the desktop's clipboard tools.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "FuzzSupport.h"
#include "MessageIds.h"
#include "ModuleEntry.h"
#include "PluginIds.h"
#include "hosting/EventList.h"
#include "hosting/HostContext.h"
#include "hosting/ParameterChanges.h"
#include "hosting/ProcessBuffers.h"
#include "pluginterfaces/vst/ivstattributes.h"
#include "public.sdk/source/common/memorystream.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace lumipane;
using namespace lumipane::fuzz;

namespace {

// The largest block used anywhere: the processing setup, the buffers' capacity, the in-range event
// and change offsets, and the sample count of each process call.
constexpr int kMaxBlock = 1024;

// Ids for editor messages: five of the processor's own and one literal spelled outside `msg`.
// notify otherwise sends a random string of up to 40 characters.
constexpr std::array<const char*, 6> kMessageIds = {msg::kEditorOpen,  msg::kEditorClose,
                                                    msg::kEditorTimer, msg::kValueChange,
                                                    msg::kFileSelect,  "GUIEditor:gbValueChang"};

// Values for the tag attribute: a tag for each named command, plus FirstDot with 0xFF or'd in,
// Mirror with kControlTagBit set, and 0x1109.
constexpr std::array<int32_t, 26> kTags = {tagOf(Command::DisplayTime),
                                           tagOf(Command::LcdContrast),
                                           tagOf(Command::LcdColor),
                                           tagOf(Command::DeviceId),
                                           tagOf(Command::BarAnimation),
                                           tagOf(Command::BarDisplayType),
                                           tagOf(Command::PeakHoldType),
                                           tagOf(Command::SysexFormat),
                                           tagOf(Command::ScrollLeft),
                                           tagOf(Command::ScrollRight),
                                           tagOf(Command::ScrollUp),
                                           tagOf(Command::ScrollDown),
                                           tagOf(Command::Mirror),
                                           tagOf(Command::Flip),
                                           tagOf(Command::Invert),
                                           tagOf(Command::Clear),
                                           tagOf(Command::NextPage),
                                           tagOf(Command::FirstDot),
                                           tagOf(Command::FirstDot) | 0xFF,
                                           tagOf(Command::ShowCredit),
                                           tagOf(Command::ShowMain),
                                           tagOf(Command::ShowMenu),
                                           tagOf(Command::ShowEditor),
                                           tagOf(Command::ShowEditorPage),
                                           kControlTagBit | tagOf(Command::Mirror),
                                           0x1109};

// Tags given to file-select messages half the time: the four file actions and 0x1300.
constexpr std::array<int32_t, 5> kFileTags = {
    tagOf(FileAction::ImportPage), tagOf(FileAction::ImportText), tagOf(FileAction::ExportPage),
    tagOf(FileAction::ExportText), 0x1300};

// Names joined to the scratch folder. Names starting with "in." are rewritten with fuzzed bytes
// before being sent. The others exist only if an earlier export in this process made them, and the
// empty name points at the folder itself.
constexpr std::array<const char*, 7> kFileNames = {"in.syx", "in.txt",      "out.syx", "out.txt",
                                                   "in.mid", "missing.syx", ""};

// Parameter ids for the change lists, beside any 32-bit id chosen at random, with 0 among them.
constexpr std::array<ParamID, 6> kParameterIds = {0x10000 + 0 * 256 + 7,    0x10000 + 5 * 256 + 11,
                                                  0x10000 + 15 * 256 + 130, 0x1000001,
                                                  0x10000 + 2 * 256 + 1,    0};

// Made on the first call and kept by the static IPtr for the life of the process, so every Session
// uses one factory.
IPluginFactory* factory() {
    static IPtr<IPluginFactory> made =
        owned(static_cast<IPluginFactory*>(vst::createModuleFactory()));
    return made.get();
}

// Half the time a value in 0..1, otherwise any double, including NaN, infinities and huge values.
double anyValue(FuzzedDataProvider& data) {
    return data.ConsumeBool() ? data.ConsumeProbability<double>()
                              : data.ConsumeFloatingPoint<double>();
}

// The controller's side of the connection: watches for the record's address.
class Peer : public FObject, public IConnectionPoint {
  public:
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultOk; }
    // Takes the engine address from any message whose address attribute is exactly one pointer
    // wide. Every other message is accepted and ignored.
    tresult PLUGIN_API notify(IMessage* message) override {
        IAttributeList* attributes = message->getAttributes();
        const void* address = nullptr;
        uint32 size = 0;
        if (attributes && attributes->getBinary(msg::kEngineAddress, address, size) == kResultOk &&
            size == sizeof(DisplayEngine*)) {
            DisplayEngine* announced = nullptr;
            // Copied bytewise because the attribute's bytes need not be aligned for a pointer.
            std::memcpy(&announced, address, sizeof announced);
            // One record for the instance's whole life.
            FUZZ_CHECK(engine == nullptr || engine == announced);
            // Once set, a different address aborts through the check above, so the record must
            // stay at one address across terminate and initialise.
            engine = announced;
        }
        return kResultOk;
    }

    // Null until the first announcement. restart requires it to be set after its getState, and
    // step dereferences it.
    DisplayEngine* engine = nullptr;

    OBJ_METHODS(Peer, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(IConnectionPoint)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

// Owns one processor instance and the host-side objects that drive it. restart must run before
// step on each input, because step and the private calls read the provider that restart stores.
class Session {
  public:
    // Creates the instance through the factory, takes its processor and connection interfaces,
    // makes the event and change lists and the kMaxBlock-sized buffers, then initialises and
    // connects the instance. Activation and processing setup are left to restart.
    Session() {
        FUZZ_CHECK(factory()->createInstance(kProcessorUID, IComponent::iid,
                                             reinterpret_cast<void**>(&component)) == kResultOk);
        FUZZ_CHECK(component->queryInterface(IAudioProcessor::iid,
                                             reinterpret_cast<void**>(&processor)) == kResultOk);
        FUZZ_CHECK(component->queryInterface(IConnectionPoint::iid,
                                             reinterpret_cast<void**>(&connection)) == kResultOk);
        events = owned(new vsthost::EventList(64, 4096));
        changes = owned(new vsthost::ParameterChanges(16, 4));
        buffers = std::make_unique<vsthost::ProcessBuffers>(std::vector<int>{}, std::vector<int>{2},
                                                            kMaxBlock);
        FUZZ_CHECK(component->initialize(&host) == kResultOk);
        FUZZ_CHECK(connection->connect(peer) == kResultOk);
    }

    // Brings the instance back to a fresh start for the next input.
    void restart(FuzzedDataProvider& input) {
        // Valid only while this input is being run. The provider lives on the stack of
        // LLVMFuzzerTestOneInput.
        data = &input;
        // One close for every open sent during the last input, so no editor stays open into this
        // one.
        for (; openEditors > 0; --openEditors)
            send(msg::kEditorClose);
        events->clear();
        changes->clear();
        // A 0-sample block carrying bypass 0, so the next input starts with bypass off.
        changes->add(kBypassParameterId, 0.0);
        processor->process(buffers->prepare(0, nullptr, changes));
        // Deactivated before terminate; initialise then resets the record in place. The connection
        // is made again because terminate may drop it.
        component->setActive(false);
        component->terminate();
        FUZZ_CHECK(component->initialize(&host) == kResultOk);
        FUZZ_CHECK(connection->connect(peer) == kResultOk);
        // The same real-time, 32-bit setup at 44100 Hz for every input, whatever the previous
        // input set.
        ProcessSetup setup{kRealtime, kSample32, kMaxBlock, 44100.0};
        FUZZ_CHECK(processor->setupProcessing(setup) == kResultOk);
        FUZZ_CHECK(component->setActive(true) == kResultOk);
        // getState announces the record's address.
        checkSavedState();
        FUZZ_CHECK(peer->engine != nullptr);
        checkEngine(*peer->engine);
    }

    void step() {
        // One of seven host calls per step, each using more of the input. The result of every call
        // is followed by checkEngine.
        switch (data->ConsumeIntegralInRange(0, 6)) {
        case 0:
            process();
            break;
        case 1:
            notify();
            break;
        case 2:
            setState();
            break;
        case 3:
            checkSavedState();
            break;
        case 4:
            // The result is not checked: activation and deactivation may come in any order and be
            // repeated.
            component->setActive(data->ConsumeBool());
            break;
        case 5: {
            // The sample rate may be any double, including NaN, zero, negative or infinite values,
            // or an integer from 1 to 400000. Only the record's invariants are checked afterwards,
            // not the result.
            ProcessSetup setup{data->ConsumeBool() ? kRealtime : kOffline,
                               data->ConsumeBool() ? kSample32 : kSample64, kMaxBlock,
                               data->ConsumeBool() ? data->ConsumeFloatingPoint<double>()
                                                   : data->ConsumeIntegralInRange(1, 400000)};
            processor->setupProcessing(setup);
            break;
        }
        default: {
            // The first output arrangement is any bit pattern, the second is stereo. The count of
            // 0..2 means none, one or both of them are passed.
            SpeakerArrangement outputs[2] = {data->ConsumeIntegral<SpeakerArrangement>(),
                                             SpeakerArr::kStereo};
            processor->setBusArrangements(nullptr, 0, outputs, data->ConsumeIntegralInRange(0, 2));
            break;
        }
        }
        // peer->engine was set by restart, so every step after it can check the record.
        checkEngine(*peer->engine);
    }

    // The record saved now: 332 valid bytes.
    void checkSavedState() {
        // A fresh stream for each save, so its size is only what getState wrote.
        IPtr<MemoryStream> stream = owned(new MemoryStream);
        FUZZ_CHECK(component->getState(stream) == kResultOk);
        checkSavedRecord(reinterpret_cast<const uint8_t*>(stream->getData()),
                         size_t(stream->getSize()));
    }

  private:
    // A message with no attributes, used to close editors.
    void send(const char* id) {
        IPtr<IMessage> message = owned(createMessage(id));
        connection->notify(message);
    }

    // The host context makes the message. Both callers hand it to owned(), which releases it.
    IMessage* createMessage(const char* id) {
        IMessage* message = nullptr;
        TUID iid;
        IMessage::iid.toTUID(iid);
        TUID cid;
        IMessage::iid.toTUID(cid);
        FUZZ_CHECK(host.createInstance(cid, iid, reinterpret_cast<void**>(&message)) == kResultOk);
        message->setMessageID(id);
        return message;
    }

    // Rebuilds the event and change lists from the input, then runs one block of up to kMaxBlock
    // samples.
    void process() {
        events->clear();
        changes->clear();
        const int eventCount = data->ConsumeIntegralInRange(0, 12);
        for (int i = 0; i < eventCount; ++i) {
            const int32 offset = data->ConsumeBool() ? data->ConsumeIntegral<int32>()
                                                     : data->ConsumeIntegralInRange(0, kMaxBlock);
            switch (data->ConsumeIntegralInRange(0, 3)) {
            case 0:
                // Channels -1..16 reach one past each end of 0..15. The offset is either any int32
                // or within 0..kMaxBlock.
                events->addNoteOn(data->ConsumeIntegralInRange(-1, 16),
                                  data->ConsumeBool() ? data->ConsumeProbability<float>()
                                                      : data->ConsumeFloatingPoint<float>(),
                                  offset, data->ConsumeIntegralInRange(0, 127));
                break;
            case 1:
            case 2: {
                // F0 followed by 0..200 fuzzed bytes, so the message may have no F7 at all.
                std::vector<uint8_t> message{0xF0};
                const std::vector<uint8_t> rest =
                    data->ConsumeBytes<uint8_t>(data->ConsumeIntegralInRange<size_t>(0, 200));
                message.insert(message.end(), rest.begin(), rest.end());
                events->addSysex(message, offset);
                break;
            }
            default: {
                const std::vector<uint8_t> rest =
                    data->ConsumeBytes<uint8_t>(data->ConsumeIntegralInRange<size_t>(0, 16));
                // A data event of up to 16 bytes with any 32-bit type value.
                events->addData(rest.data(), int(rest.size()), data->ConsumeIntegral<uint32>(),
                                offset);
                break;
            }
            }
        }
        const int changeCount = data->ConsumeIntegralInRange(0, 6);
        // Each change takes a listed or random id, any value, and a sample offset from -1 to
        // kMaxBlock.
        for (int i = 0; i < changeCount; ++i)
            changes->add(data->ConsumeBool() ? data->PickValueInArray(kParameterIds)
                                             : data->ConsumeIntegral<ParamID>(),
                         anyValue(*data), data->ConsumeIntegralInRange(-1, kMaxBlock));
        const int samples = data->ConsumeIntegralInRange(0, kMaxBlock);
        // The event and change lists are each sometimes left out, so process sees null pointers
        // for them.
        ProcessData& block = buffers->prepare(samples, data->ConsumeBool() ? events.get() : nullptr,
                                              data->ConsumeBool() ? changes.get() : nullptr);
        FUZZ_CHECK(processor->process(block) == kResultOk);
        const float* left = buffers->output(0, 0);
        // The processor must output silence: every sample of the first output channel must be
        // exactly 0 for each block.
        for (int i = 0; i < samples; ++i)
            FUZZ_CHECK(left[i] == 0.0f);
    }

    void notify() {
        // Seven times in eight a listed id. A 0 draw sends a random string of up to 40 characters
        // instead.
        const bool knownId = data->ConsumeIntegralInRange(0, 7) != 0;
        const std::string id =
            knownId ? data->PickValueInArray(kMessageIds) : data->ConsumeRandomLengthString(40);
        IPtr<IMessage> message = owned(createMessage(id.c_str()));
        // Counted so that restart can send a matching close for each open.
        if (id == msg::kEditorOpen)
            ++openEditors;
        IAttributeList* attributes = message->getAttributes();
        if (data->ConsumeBool()) {
            int64 tag = data->ConsumeBool() ? data->PickValueInArray(kTags)
                                            : data->ConsumeIntegral<int64>();
            if (id == msg::kFileSelect)
                tag = data->ConsumeBool() ? data->PickValueInArray(kFileTags) : tag;
            // The tag is read as its low 32 bits, as an int32 would hold it. For example, a tag of
            // -1 becomes 0xFFFFFFFF and then -1 again, and any clipboard command is replaced by
            // Mirror.
            if (isClipboardCommand(int32_t(uint32_t(uint64_t(tag)))))
                tag = tagOf(Command::Mirror);
            if (data->ConsumeBool())
                attributes->setInt(msg::kTag, tag);
            else
                attributes->setFloat(msg::kTag, double(tag)); // the wrong type
        }
        // The value may be set as a float, as an int, both (the int written last) or not at all.
        if (data->ConsumeBool())
            attributes->setFloat(msg::kValue, anyValue(*data));
        if (data->ConsumeBool())
            attributes->setInt(msg::kValue, data->ConsumeIntegral<int64>());
        if (data->ConsumeBool()) {
            // A path into the scratch folder, with or without its NUL and
            // with whatever follows it; the file holds fuzzed content.
            const std::filesystem::path file =
                scratchDirectory() / data->PickValueInArray(kFileNames);
            const std::vector<uint8_t> content =
                data->ConsumeBytes<uint8_t>(data->ConsumeIntegralInRange<size_t>(0, 120));
            // Only input names get fresh content. Output names keep whatever an export left there.
            if (file.filename().string().starts_with("in."))
                writeWholeFile(file, content.data(), content.size());
            const std::string text = file.string();
            std::vector<uint8_t> path(text.begin(), text.end());
            // The terminating NUL is optional, and up to four fuzzed bytes follow the path either
            // way.
            if (data->ConsumeBool())
                path.push_back(0);
            const std::vector<uint8_t> tail = data->ConsumeBytes<uint8_t>(4);
            path.insert(path.end(), tail.begin(), tail.end());
            attributes->setBinary(msg::kPath, path.data(), uint32(path.size()));
        }
        connection->notify(message);
    }

    void setState() {
        // Either exactly kStateSize bytes or any length up to 400. ConsumeBytes may return fewer
        // bytes when the input runs short.
        const std::vector<uint8_t> bytes = data->ConsumeBytes<uint8_t>(
            data->ConsumeBool() ? size_t(kStateSize)
                                : data->ConsumeIntegralInRange<size_t>(0, 400));
        IPtr<MemoryStream> stream = owned(new MemoryStream);
        int32 written = 0;
        // An empty input writes nothing, leaving the stream empty.
        if (!bytes.empty())
            stream->write(const_cast<uint8_t*>(bytes.data()), int32(bytes.size()), &written);
        // Rewound so that setState reads from the first byte written.
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        const tresult result = component->setState(stream);
        // A whole .vstpreset file, header first, is refused whatever follows.
        const bool presetFile = bytes.size() >= 4 && std::memcmp(bytes.data(), "VST3", 4) == 0;
        // The expected rule: at least kStateSize bytes, a first byte of at least kStateVersion,
        // and no "VST3" header. For example, kStateSize bytes starting with "VST3" must be
        // refused, even though the first byte passes the version test.
        const bool valid =
            bytes.size() >= size_t(kStateSize) && bytes[0] >= kStateVersion && !presetFile;
        // Both directions are checked: every valid stream must load, and every invalid one must be
        // refused.
        FUZZ_CHECK((result == kResultOk) == valid);
    }

    FuzzedDataProvider* data = nullptr;
    vsthost::HostContext host;
    IPtr<Peer> peer = owned(new Peer);
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IConnectionPoint* connection = nullptr;
    // The number of editor-open messages sent since the last restart.
    int openEditors = 0;
    IPtr<vsthost::EventList> events;
    IPtr<vsthost::ParameterChanges> changes;
    // Its channel pointers are read back in process through output(0, 0).
    std::unique_ptr<vsthost::ProcessBuffers> buffers;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // Never destroyed: the factory and host outlive every input.
    static Session& session = *new Session;
    FuzzedDataProvider data(bytes, size);
    // Resets the instance before each input, so each input starts alike.
    session.restart(data);
    // At most 64 steps per input, and fewer if the input runs out.
    for (int steps = 0; steps < 64 && data.remaining_bytes() > 0; ++steps)
        session.step();
    // Whatever the steps did, the state saved at the end must be a valid record.
    session.checkSavedState();
    return 0;
}
