// Hex text from every way it reaches the engine: the pair scanner, the
// clipboard text reader and the paste path, and the first line of a .txt
// file. Each reading is compared with a plain restatement of the rule, and a
// refused text must leave the record exactly as it was.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Clipboard.h"
#include "ClipboardMemory.h"
#include "FuzzSupport.h"
#include "MessageFiles.h"
#include "SysexCodec.h"

using namespace lumipane;
using namespace lumipane::fuzz;

namespace {

bool upperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

int digitValue(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The leftmost non-overlapping matches of "[0-9A-F]{2}", at most `maximum`.
std::vector<uint8_t> referencePairs(std::string_view text, size_t maximum) {
    std::vector<uint8_t> pairs;
    for (size_t i = 0; i + 1 < text.size() && pairs.size() < maximum;) {
        if (upperHexDigit(text[i]) && upperHexDigit(text[i + 1])) {
            pairs.push_back(uint8_t(digitValue(text[i]) * 16 + digitValue(text[i + 1])));
            i += 2;
        } else {
            ++i;
        }
    }
    return pairs;
}

void checkReceived(const ReceivedMessage& message, const std::vector<uint8_t>& expected) {
    FUZZ_CHECK(message.length == int32_t(expected.size()));
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), message.bytes));
    for (int32_t i = message.length; i < kPageMessageSize; ++i)
        FUZZ_CHECK(message.bytes[i] == 0);
}

bool pasteKind(DisplayEngine& engine, MessageKind kind, Clipboard& clipboard) {
    return kind == MessageKind::Text ? pasteTextMessage(engine, clipboard)
                                     : pastePageMessage(engine, clipboard);
}

std::string copyKind(DisplayEngine& engine, MessageKind kind) {
    return kind == MessageKind::Text ? textMessageClipboardText(engine)
                                     : pageMessageClipboardText(engine);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const SysexFormat format = data.ConsumeBool() ? SysexFormat::YFormat : SysexFormat::RFormat;
    const MessageKind kind = data.ConsumeBool() ? MessageKind::Page : MessageKind::Text;
    const int32_t editPage = data.ConsumeIntegralInRange(0, kPageCount - 1);
    const int32_t scanLimit = data.ConsumeIntegralInRange(0, 300);
    const std::string text = data.ConsumeRemainingBytesAsString();

    // The pair scanner, into a buffer of exactly the size it is allowed to fill.
    auto scanned = std::make_unique<uint8_t[]>(size_t(scanLimit) + 1);
    const int32_t pairs = parseHexPairs(text, scanLimit, scanned.get());
    const std::vector<uint8_t> expectedPairs = referencePairs(text, size_t(scanLimit));
    FUZZ_CHECK(pairs == int32_t(expectedPairs.size()));
    FUZZ_CHECK(std::equal(expectedPairs.begin(), expectedPairs.end(), scanned.get()));

    // The clipboard reader: the text up to its first NUL, within the kind's limits.
    const int32_t maximum = messageMaximumSize(kind, format);
    const std::string_view clipText = std::string_view(text).substr(0, text.find('\0'));
    const std::vector<uint8_t> clipPairs = referencePairs(clipText, size_t(maximum));
    const bool clipAccepted = kind == MessageKind::Page ||
                              (clipPairs.size() >= (format == SysexFormat::RFormat ? 11u : 9u) &&
                               clipPairs.size() <= size_t(maximum));
    ReceivedMessage fromClipboard;
    FUZZ_CHECK(readHexMessage(text, kind, format, fromClipboard) == clipAccepted);
    checkReceived(fromClipboard, clipAccepted ? clipPairs : std::vector<uint8_t>{});

    // The first line of a .txt file reads like a clipboard text of that line,
    // except that a NUL is only a separator there and an empty file is no line.
    const std::string_view firstLine = std::string_view(text).substr(0, text.find('\n'));
    const std::filesystem::path file = scratchDirectory() / "message.txt";
    writeWholeFile(file, text.data(), text.size());
    ReceivedMessage fromFile;
    const bool fileAccepted = readMessageFile(file.c_str(), kind, format, fromFile);
    if (!text.empty() && firstLine.find('\0') == std::string_view::npos) {
        ReceivedMessage fromLine;
        FUZZ_CHECK(fileAccepted == readHexMessage(firstLine, kind, format, fromLine));
        checkReceived(fromFile,
                      std::vector<uint8_t>(fromLine.bytes, fromLine.bytes + fromLine.length));
    }

    // The paste path on a record: refused texts change nothing; an accepted
    // one gives a message that pastes back to itself.
    DisplayEngine engine;
    engine.sysexFormat = format;
    engine.editPage = format == SysexFormat::RFormat ? editPage : 0;
    // The device number brought into the format's range, as the format toggle does.
    setDeviceId(engine, int8_t(editPage * 3 - 1));
    engine.editorOpen = true;
    MemoryClipboard clipboard;
    clipboard.placeText(text);
    const std::vector<uint8_t> before = engineImage(engine);
    if (pasteKind(engine, kind, clipboard)) {
        checkEngine(engine);
        const std::string copied = copyKind(engine, kind);
        clipboard.placeText(copied);
        FUZZ_CHECK(pasteKind(engine, kind, clipboard));
        FUZZ_CHECK(copyKind(engine, kind) == copied);
    } else {
        FUZZ_CHECK(engineImage(engine) == before);
    }
    checkEngine(engine);

    // The file import on a fresh record: the same rules as the reading above.
    DisplayEngine imported;
    imported.sysexFormat = format;
    imported.editPage = format == SysexFormat::RFormat ? editPage : 0;
    setDeviceId(imported, imported.deviceId);
    const std::vector<uint8_t> untouched = engineImage(imported);
    const bool importAccepted = kind == MessageKind::Text ? importTextFile(imported, file.c_str())
                                                          : importPageFile(imported, file.c_str());
    if (!fileAccepted)
        FUZZ_CHECK(!importAccepted);
    if (!importAccepted)
        FUZZ_CHECK(engineImage(imported) == untouched);
    checkEngine(imported);
    return 0;
}
