// The messages between editor, controller and processor, played from the
// editor's side and watched on the processor's way out.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "Commands.h"
#include "ShellFixture.h"
#include "SysexCodec.h"
#include "base/source/fobject.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstmessage.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::test {
namespace {

using Ids = std::vector<std::string>;

// A host stream that takes at most `room` bytes, as a full disk does.
class ShortStream : public FObject, public IBStream {
  public:
    // The stream starts with `room` bytes of space, and each write uses some of it up.
    explicit ShortStream(int32 room) : room(room) {}
    // Every read reports zero bytes and fails, so a load from this stream sees an empty record.
    tresult PLUGIN_API read(void*, int32, int32* numBytesRead) override {
        if (numBytesRead)
            *numBytesRead = 0;
        return kResultFalse;
    }
    // Each write takes what still fits, and later writes take the rest of the space. For example,
    // with room 100 and a 332-byte write, 100 bytes are taken, room drops to 0, and any further
    // write takes 0 bytes and returns kResultFalse.
    tresult PLUGIN_API write(void*, int32 numBytes, int32* numBytesWritten) override {
        const int32 taken = std::min(numBytes, room);
        room -= taken;
        written += taken;
        if (numBytesWritten)
            *numBytesWritten = taken;
        return taken > 0 ? kResultOk : kResultFalse;
    }
    // Seeking and telling are refused, so the state code can only use plain reads and writes.
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
    tresult PLUGIN_API tell(int64*) override { return kResultFalse; }

    // The reference counting comes from FObject. A query for IBStream returns this object, and any
    // other query goes on to FObject.
    OBJ_METHODS(ShortStream, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(IBStream)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)

    int32 room;
    // This counts all the bytes accepted over every write, so a test can see how far a save got
    // before the space ran out.
    int32 written = 0;
};

// Each test gets its own temporary folder for exported and imported files. The test runs between
// SetUp and TearDown, so the files of one test never reach another.
class MessageProtocolTest : public ShellTest {
  protected:
    // The base fixture is set up first, because the tests use `harness` and the folder path
    // together. The process id and the test name make the folder unique when test binaries run
    // side by side.
    void SetUp() override {
        ShellTest::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("lumipane-shell-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    // The folder is removed before the base teardown, so leftover pipes and files are cleared even
    // when a test fails part way.
    void TearDown() override {
        std::filesystem::remove_all(folder);
        ShellTest::TearDown();
    }
    // This gives a path inside the per-test folder. It does not create the file.
    std::string file(const char* name) const { return (folder / name).string(); }

    std::filesystem::path folder;
};

// The whole file is read as binary bytes. A missing file gives an empty string rather than an
// error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file is created or truncated, then the content is written as it is.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The processor's answer carries the engine pointer as 8 raw bytes. They are copied back into a
// pointer and compared with the harness's engine.
TEST_F(MessageProtocolTest, OpeningTheEditorSendsTheEngineAddressInEightBytes) {
    DisplayEngine& engine = harness->engine();
    EXPECT_EQ(harness->send("GUIEditor:openGUI"), kResultOk);
    ASSERT_EQ(harness->seenIds(), Ids{"Processor:openGUI"});
    const SeenMessage& open = harness->seen[0];
    ASSERT_TRUE(open.hasAddress);
    ASSERT_EQ(open.address.size(), 8u);
    DisplayEngine* address = nullptr;
    std::memcpy(&address, open.address.data(), 8);
    EXPECT_EQ(address, &engine);
    EXPECT_TRUE(engine.editorOpen);

    // Closing sends no answer, so the one message seen is still the openGUI reply.
    EXPECT_EQ(harness->send("GUIEditor:closeGUI"), kResultOk);
    EXPECT_FALSE(engine.editorOpen);
    EXPECT_EQ(harness->seen.size(), 1u);
}

// If the host cannot create messages, the editor must not be marked open. This holds both when the
// request itself cannot be built and when only the reply cannot be.
TEST_F(MessageProtocolTest, HostThatCannotCreateMessagesLeavesTheEditorClosed) {
    DisplayEngine& engine = harness->engine();
    harness->instance().host().allowMessages(false);
    EXPECT_EQ(harness->send("GUIEditor:openGUI"),
              kResultFalse); // the harness could not create it either
    harness->instance().host().allowMessages(true);

    // Delivered by hand: the processor's answer can't be created.
    IMessage* open = harness->instance().createMessage("GUIEditor:openGUI");
    harness->instance().host().allowMessages(false);
    EXPECT_EQ(harness->instance().componentConnection()->notify(open), kResultOk);
    harness->instance().host().allowMessages(true);
    open->release();
    EXPECT_FALSE(engine.editorOpen);
    EXPECT_TRUE(harness->seen.empty());
}

// Every timer tick is answered, but frames are counted only between openGUI and closeGUI. Closing
// also resets the count to zero.
TEST_F(MessageProtocolTest, TimerCapturesFramesOnlyWhileTheEditorIsOpen) {
    DisplayEngine& engine = harness->engine();
    harness->send("GUIEditor:gbTimer");
    harness->send("GUIEditor:gbTimer");
    EXPECT_EQ(harness->seenIds(), (Ids{"Processor:gbTimer", "Processor:gbTimer"}));
    EXPECT_EQ(engine.framesWritten, 0);

    harness->send("GUIEditor:openGUI");
    for (int i = 0; i < 3; ++i)
        harness->send("GUIEditor:gbTimer");
    EXPECT_EQ(engine.framesWritten, 3);
    EXPECT_EQ(engine.frameRing[2].text[0], '0'); // "001 Piano 1"

    harness->send("GUIEditor:closeGUI");
    EXPECT_EQ(engine.framesWritten, 0);
    harness->send("GUIEditor:gbTimer");
    EXPECT_EQ(engine.framesWritten, 0);
}

// An answered command comes back as a gbValueUpdate. Its tag is cut to a signed 32-bit value, and
// its value passes through float.
TEST_F(MessageProtocolTest, AnsweredCommandsComeBackAsValueUpdates) {
    DisplayEngine& engine = harness->engine();
    struct CommandCase {
        int64_t tag;
        double value;
        bool answered;
    };
    const CommandCase cases[] = {
        {0x1001, 1.0, true},      // display time
        {0x10001001, 0.0, true},  // the same command with the control bit
        {0x8007, 0.25, true},     // unused screen item: answered, no change
        {0x1009, 1.0, false},     // unlisted configuration item
        {0x3009, 1.0, false},     // handled by the editor, not a command
        {0x4001, 1.0, false},     // unknown group
        {0x1FFFF1001, 1.0, true}, // only the low 32 bits count
    };
    // Every answered tag whose low 16 bits are 0x1001 steps the display time by one, wrapping at
    // 16 whatever the value is. With three such cases, a start of 15 goes to 0, then 1, then 2.
    int32_t displayTime = engine.displayTimeIndex;
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tag);
        harness->clearSeen();
        EXPECT_EQ(harness->sendValueChange(c.tag, c.value), kResultOk);
        if (!c.answered) {
            EXPECT_TRUE(harness->seen.empty());
            continue;
        }
        ASSERT_EQ(harness->seenIds(), Ids{"GUIEditor:gbValueUpdate"});
        // For example, 0x1FFFF1001 keeps only 0xFFFF1001, which as int32 is -61439. 0x10001001
        // stays positive.
        EXPECT_EQ(harness->seen[0].tag, int64_t(int32_t(uint32_t(c.tag))));
        EXPECT_EQ(harness->seen[0].value, double(float(c.value)));
        if ((c.tag & 0xFFFF) == 0x1001)
            displayTime = (displayTime + 1) & 15;
        EXPECT_EQ(engine.displayTimeIndex, displayTime);
    }
}

// A value change with a tag but no value is dropped. Nothing changes and nothing is answered.
TEST_F(MessageProtocolTest, CommandWithoutItsAttributesIsIgnored) {
    DisplayEngine& engine = harness->engine();
    const int32_t before = engine.displayTimeIndex;
    IMessage* message = harness->instance().createMessage("GUIEditor:gbValueChange");
    message->getAttributes()->setInt("tag", 0x1001);
    EXPECT_EQ(harness->instance().componentConnection()->notify(message), kResultOk);
    message->release();
    EXPECT_EQ(engine.displayTimeIndex, before);
    EXPECT_TRUE(harness->seen.empty());
}

// Tag groups 0x9 and 0x1 export and import the page here. The low byte of a 0x31xx dot tag is
// row*16+column. So 0x3100 sets bit 0x8000 of row 0, and 0x31FF sets bit 0x0001 of row 15.
TEST_F(MessageProtocolTest, PageFileExportAndImportGoThroughTheEngine) {
    DisplayEngine& engine = harness->engine();
    harness->send("GUIEditor:openGUI");
    harness->sendValueChange(0x3100, 1.0); // top-left dot of page 0
    harness->sendValueChange(0x31FF, 1.0); // bottom-right dot
    ASSERT_EQ(engine.dotPages[0][0], 0x8000u);
    harness->clearSeen();

    // Export (only the group byte counts): no uiUpdate.
    const std::string syx = file("page.syx");
    // The binary export must match the engine's page message byte for byte. An export does not ask
    // the editor to refresh.
    EXPECT_EQ(harness->sendFileSelect(0x9155, syx), kResultOk);
    EXPECT_TRUE(harness->seen.empty());
    const std::string written = readFile(syx);
    ASSERT_EQ(written.size(), size_t(kPageMessageSize));
    EXPECT_EQ(std::memcmp(written.data(), engine.pageMessage, kPageMessageSize), 0);

    const std::string txt = file("page.txt");
    EXPECT_EQ(harness->sendFileSelect(0x9100, txt), kResultOk);
    // The text export writes the same message as spaced hex.
    EXPECT_EQ(readFile(txt).substr(0, 8), "F0 41 10");

    // Clear the page, then import it back: uiUpdate follows.
    harness->sendValueChange(0x3008, 1.0);
    ASSERT_EQ(engine.dotPages[0][0], 0u);
    harness->clearSeen();
    EXPECT_EQ(harness->sendFileSelect(0x1155, syx), kResultOk);
    EXPECT_EQ(harness->seenIds(), Ids{"Processor:uiUpdate"});
    EXPECT_EQ(engine.dotPages[0][0], 0x8000u);
    EXPECT_EQ(engine.dotPages[0][15], 0x0001u);
}

// Text exports are spaced hex. An import that is refused or missing leaves the text alone but
// still sends uiUpdate.
TEST_F(MessageProtocolTest, TextFileRoundTripsAndRefusedImportsStillRefresh) {
    DisplayEngine& engine = harness->engine();
    const std::string txt = file("text.txt");
    harness->sendFileSelect(0x9200, txt);
    const std::string exported = readFile(txt);
    EXPECT_NE(exported.find("49 6E 70 75 74"), std::string::npos); // "Input"

    // This hex line is written by hand, and the test expects the imported text to become "Hi".
    writeFile(txt, "F0 41 10 45 12 10 00 00 48 69 3F F7\n");
    harness->clearSeen();
    harness->sendFileSelect(0x1200, txt);
    EXPECT_EQ(harness->seenIds(), Ids{"Processor:uiUpdate"});
    EXPECT_STREQ(engine.messageText, "Hi");

    // A file that is refused, and one that does not exist: the text stays,
    // the editor is still told to refresh.
    writeFile(file("bad.txt"), "no hex here\n");
    const std::string missing = file("missing.syx");
    for (const std::string& path : {file("bad.txt"), missing}) {
        harness->clearSeen();
        harness->sendFileSelect(0x1200, path);
        EXPECT_EQ(harness->seenIds(), Ids{"Processor:uiUpdate"}) << path;
        EXPECT_STREQ(engine.messageText, "Hi");
    }
}

// The path attribute is a byte buffer. Its first NUL, if there is one, ends the path.
TEST_F(MessageProtocolTest, FileSelectReadsThePathOnlyUpToItsFirstNulWithinItsLength) {
    DisplayEngine& engine = harness->engine();
    const std::string syx = file("cut.syx");

    // No NUL at all: the whole attribute is the path.
    std::vector<uint8_t> bare(syx.begin(), syx.end());
    // The vector holds the path bytes with no terminator, so the whole length is the path.
    harness->sendFileSelect(0x9200, bare);
    EXPECT_TRUE(std::filesystem::exists(syx));
    std::filesystem::remove(syx);

    // Bytes after the NUL are not part of the path.
    std::vector<uint8_t> padded = pathAttribute(syx);
    for (char c : std::string(".other.txt"))
        padded.push_back(uint8_t(c));
    harness->sendFileSelect(0x9200, padded);
    EXPECT_TRUE(std::filesystem::exists(syx));
    EXPECT_FALSE(std::filesystem::exists(syx + ".other.txt"));
    // The text export is 10 bytes longer than the text itself, which shows the file came from the
    // 0x9200 export.
    EXPECT_EQ(readFile(syx).size(), size_t(std::strlen("Input Text") + 10));
    (void)engine;
}

// Tags outside the handled groups, or a file select with no path attribute, write no file and send
// no message.
TEST_F(MessageProtocolTest, FileSelectOfAnotherGroupOrWithoutPathDoesNothing) {
    const std::string syx = file("x.syx");
    EXPECT_EQ(harness->sendFileSelect(0x3000, syx), kResultOk);
    EXPECT_EQ(harness->sendFileSelect(0x1300, syx), kResultOk);
    EXPECT_FALSE(std::filesystem::exists(syx));
    EXPECT_TRUE(harness->seen.empty());

    IMessage* message = harness->instance().createMessage("GUIEditor:gbFileSelect");
    message->getAttributes()->setInt("tag", 0x1100);
    EXPECT_EQ(harness->instance().componentConnection()->notify(message), kResultOk);
    message->release();
    EXPECT_TRUE(harness->seen.empty());
}

#ifndef _WIN32
// Exports must not block on a FIFO with no reader. Each export runs on its own thread with a
// five-second limit.
TEST_F(MessageProtocolTest, ExportToANamedPipeReturnsWithoutWaitingForAReader) {
    for (int64_t tag : {0x9100, 0x9200}) {
        SCOPED_TRACE(testing::Message() << std::hex << tag);
        const std::string pipe = file(tag == 0x9100 ? "pipe.syx" : "pipe.txt");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        auto sent =
            std::async(std::launch::async, [&] { return harness->sendFileSelect(tag, pipe); });
        // If the thread is still stuck, a non-blocking reader is opened so the writer's open can
        // return. After that the test fails rather than hangs.
        if (sent.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the stuck export finish so the test ends.
            const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
            sent.wait();
            ::close(reader);
            FAIL() << "the export waited for a reader of the pipe";
        }
        // The call still succeeds and the FIFO is left in place. A fileError tells the editor that
        // nothing was written.
        EXPECT_EQ(sent.get(), kResultOk);
        EXPECT_TRUE(std::filesystem::is_fifo(pipe));
        // Nothing was written, and the editor is told so.
        EXPECT_EQ(harness->seenIds(), Ids{"Processor:fileError"});
        harness->clearSeen();
    }
}
#endif

// Both saving and loading state send a message carrying the 8-byte engine address, just as openGUI
// does.
TEST_F(MessageProtocolTest, StateCallsAnnounceThemselvesWithTheEngineAddress) {
    const std::vector<uint8_t> saved = harness->saveState();
    ASSERT_EQ(harness->seenIds(), Ids{"Processor:getState"});
    EXPECT_EQ(harness->seen[0].address.size(), 8u);
    harness->clearSeen();
    EXPECT_EQ(harness->loadState(saved), kResultOk);
    ASSERT_EQ(harness->seenIds(), Ids{"Processor:setState"});
    EXPECT_EQ(harness->seen[0].address.size(), 8u);
}

// A fresh instance saves a 332-byte record. The test pins its first nine and last three bytes.
TEST_F(MessageProtocolTest, NewInstanceSavesTheDefaultRecord) {
    const std::vector<uint8_t> saved = harness->saveState();
    ASSERT_EQ(saved.size(), 332u);
    const std::vector<uint8_t> head = {0x02, 0x00, 0x10, 0x00, 0x0C, 0x07, 0x01, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 9), head);
    EXPECT_EQ(std::vector<uint8_t>(saved.end() - 3, saved.end()),
              (std::vector<uint8_t>{0x10, 0x00, 0x00}));
}

// The restore has to be exact: the other instance first saves something different, and after
// loading it saves the same bytes. The dot tag 0x3177 is row 7, column 7, which gives bit
// 0x8000>>7 = 0x0100.
TEST_F(MessageProtocolTest, StateSavedByOneInstanceRestoresAnother) {
    harness->send("GUIEditor:openGUI");
    const int64_t edits[] = {0x1003, 0x1003, 0x1007, 0x1004, 0x8004, 0x3100, 0x3177, 0x8002};
    const double values[] = {1, 1, 1, 1, 1.0, 1, 1, 1.0 / 15};
    for (size_t i = 0; i < std::size(edits); ++i)
        harness->sendValueChange(edits[i], values[i]);
    const std::vector<uint8_t> saved = harness->saveState();

    PluginHarness other(*module);
    ASSERT_NE(other.saveState(), saved);
    EXPECT_EQ(other.loadState(saved), kResultOk);
    EXPECT_EQ(other.saveState(), saved);
    DisplayEngine& restored = other.engine();
    EXPECT_EQ(restored.lcdColor, 2);
    EXPECT_EQ(restored.peakMode, 1);
    EXPECT_EQ(restored.editPage, 9);
    EXPECT_EQ(restored.uiScreen, 32);
    EXPECT_EQ(restored.uiSubScreen, 1);
    EXPECT_EQ(restored.dotPages[9][0], 0x8000u);
    EXPECT_EQ(restored.dotPages[9][7], 0x0100u);
}

// Three records are tried: one with bytes 0 and 3 rewritten, one cut to 100 bytes, and an empty
// one. Each still sends setState, returns kResultFalse and leaves the saved state as it was. Null
// streams are refused too.
TEST_F(MessageProtocolTest, RefusedOrShortRecordsAnswerFalseAndChangeNothing) {
    const std::vector<uint8_t> before = harness->saveState();
    std::vector<uint8_t> old = before;
    old[0] = 1;
    old[3] = 5;
    std::vector<uint8_t> shortRecord(before.begin(), before.begin() + 100);
    shortRecord[3] = 5;
    for (const auto& record : {old, shortRecord, std::vector<uint8_t>{}}) {
        harness->clearSeen();
        EXPECT_EQ(harness->loadState(record), kResultFalse) << record.size();
        EXPECT_EQ(harness->seenIds(), Ids{"Processor:setState"});
        EXPECT_EQ(harness->saveState(), before);
    }
    EXPECT_EQ(harness->component()->setState(nullptr), kResultFalse);
    EXPECT_EQ(harness->component()->getState(nullptr), kResultFalse);
}

// With 100 bytes of room, the save writes 100 and then fails. With 1000 bytes it writes the full
// 332.
TEST_F(MessageProtocolTest, StreamThatRefusesTheRecordFailsTheSave) {
    IPtr<ShortStream> full = owned(new ShortStream(100));
    EXPECT_EQ(harness->component()->getState(full), kResultFalse);
    EXPECT_EQ(full->written, 100);
    IPtr<ShortStream> roomy = owned(new ShortStream(1000));
    EXPECT_EQ(harness->component()->getState(roomy), kResultOk);
    EXPECT_EQ(roomy->written, 332);
    // A stream that can't be read is an empty record.
    EXPECT_EQ(harness->component()->setState(roomy), kResultFalse);
}

// A null message gives kInvalidArgument. IDs match by exact case, and processor-side IDs sent
// inward are not handled here, so they return kResultFalse and send nothing.
TEST_F(MessageProtocolTest, UnknownAndNullMessagesGoToTheBase) {
    EXPECT_EQ(harness->instance().componentConnection()->notify(nullptr), kInvalidArgument);
    EXPECT_EQ(harness->send("GUIEditor:opengui"), kResultFalse);
    EXPECT_EQ(harness->send("Processor:gbTimer"), kResultFalse);
    EXPECT_TRUE(harness->seen.empty());
}

} // namespace
} // namespace lumipane::test
