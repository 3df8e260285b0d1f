// The two .syx importers (text and page): a file of any size and content,
// read in both formats. The size limits decide acceptance, the bytes arrive
// unchanged, a refused file leaves the record exactly as it was, and an
// accepted one exports a file that imports back to the same message.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MessageFiles.h"
#include "SysexCodec.h"

using namespace lumipane;
using namespace lumipane::fuzz;

namespace {

bool importKind(DisplayEngine& engine, MessageKind kind, const char* path) {
    return kind == MessageKind::Text ? importTextFile(engine, path) : importPageFile(engine, path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const SysexFormat format = data.ConsumeBool() ? SysexFormat::YFormat : SysexFormat::RFormat;
    const MessageKind kind = data.ConsumeBool() ? MessageKind::Page : MessageKind::Text;
    const int32_t editPage = data.ConsumeIntegralInRange(0, kPageCount - 1);
    const bool editorOpen = data.ConsumeBool();
    const std::vector<uint8_t> content = data.ConsumeRemainingBytes<uint8_t>();

    const std::filesystem::path file = scratchDirectory() / "message.syx";
    writeWholeFile(file, content.data(), content.size());

    const size_t minimum = format == SysexFormat::RFormat ? 11 : 9;
    const size_t maximum = size_t(messageMaximumSize(kind, format));
    const bool sizeAccepted = content.size() >= minimum && content.size() <= maximum;
    ReceivedMessage message;
    FUZZ_CHECK(readMessageFile(file.c_str(), kind, format, message) == sizeAccepted);
    FUZZ_CHECK(message.length == (sizeAccepted ? int32_t(content.size()) : 0));
    FUZZ_CHECK(std::equal(message.bytes, message.bytes + message.length, content.begin()));
    for (int32_t i = message.length; i < kPageMessageSize; ++i)
        FUZZ_CHECK(message.bytes[i] == 0);

    DisplayEngine engine;
    engine.sysexFormat = format;
    engine.editPage = format == SysexFormat::RFormat ? editPage : 0;
    // The device number brought into the format's range, as the format toggle does.
    setDeviceId(engine, int8_t(editPage * 3 - 1));
    engine.editorOpen = editorOpen;
    const std::vector<uint8_t> before = engineImage(engine);
    if (!importKind(engine, kind, file.c_str())) {
        FUZZ_CHECK(engineImage(engine) == before);
        return 0;
    }
    FUZZ_CHECK(sizeAccepted);
    checkEngine(engine);

    // Export and import again: the same file comes out.
    const std::string exported = exportContent(engine, kind, MessageFileType::Binary);
    FUZZ_CHECK(exported.size() >= minimum && exported.size() <= maximum);
    FUZZ_CHECK(uint8_t(exported.front()) == 0xF0 && uint8_t(exported.back()) == 0xF7);
    writeWholeFile(file, exported.data(), exported.size());
    FUZZ_CHECK(importKind(engine, kind, file.c_str()));
    FUZZ_CHECK(exportContent(engine, kind, MessageFileType::Binary) == exported);
    checkEngine(engine);
    return 0;
}
