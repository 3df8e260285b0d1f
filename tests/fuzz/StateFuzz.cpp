// The saved state: a stream of any length and bytes, read in pieces of any
// size and possibly failing part-way, into a record that may already hold
// another instance's settings. A refused stream changes nothing; whatever is
// loaded saves back as a valid 332-byte record that loads to itself.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Commands.h"
#include "EngineState.h"
#include "FuzzSupport.h"
#include "SysexCodec.h"

using namespace lumipane;
using namespace lumipane::fuzz;

namespace {

// The host's stream as the fuzzer plays it: pieces of a chosen size, and an
// optional failure after some bytes.
class ScriptedStream final : public StateStream {
  public:
    ScriptedStream(std::vector<uint8_t> content, int32_t piece, int64_t failAfter)
        : content(std::move(content)), piece(piece), failAfter(failAfter) {}

    int32_t read(uint8_t* bytes, int32_t count) override {
        if (failAfter >= 0 && int64_t(position) >= failAfter)
            return -1;
        const size_t n = std::min({size_t(count), size_t(piece), content.size() - position});
        std::copy_n(content.begin() + std::ptrdiff_t(position), n, bytes);
        position += n;
        return int32_t(n);
    }
    int32_t write(const uint8_t* bytes, int32_t count) override {
        if (failAfter >= 0 && int64_t(written.size()) >= failAfter)
            return -1;
        const int32_t n = std::min(count, piece);
        written.insert(written.end(), bytes, bytes + n);
        return n;
    }

    std::vector<uint8_t> content;
    std::vector<uint8_t> written;

  private:
    size_t position = 0;
    int32_t piece;
    int64_t failAfter;
};

class MemoryStream final : public StateStream {
  public:
    int32_t read(uint8_t* bytes, int32_t count) override {
        const size_t n = std::min(size_t(count), data.size() - position);
        std::copy_n(data.begin() + std::ptrdiff_t(position), n, bytes);
        position += n;
        return int32_t(n);
    }
    int32_t write(const uint8_t* bytes, int32_t count) override {
        data.insert(data.end(), bytes, bytes + count);
        return count;
    }
    std::vector<uint8_t> data;
    size_t position = 0;
};

std::vector<uint8_t> saved(const DisplayEngine& engine) {
    MemoryStream stream;
    FUZZ_CHECK(saveState(engine, stream) == StateResult::Ok);
    checkSavedRecord(stream.data.data(), stream.data.size());
    return stream.data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    DisplayEngine engine;
    // Another instance's settings first, as the commands leave them.
    engine.sysexFormat = data.ConsumeBool() ? SysexFormat::YFormat : SysexFormat::RFormat;
    setDeviceId(engine, data.ConsumeIntegral<int8_t>());
    engine.editorOpen = data.ConsumeBool();
    setPeakMode(engine, data.ConsumeIntegralInRange(0, kPeakModeCount - 1));
    const int32_t piece = data.ConsumeIntegralInRange<int32_t>(1, 400);
    const int64_t failAfter =
        data.ConsumeBool() ? data.ConsumeIntegralInRange<int64_t>(0, 400) : -1;
    std::vector<uint8_t> content = data.ConsumeRemainingBytes<uint8_t>();

    const std::vector<uint8_t> before = engineImage(engine);
    ScriptedStream stream(content, piece, failAfter);
    const StateResult result = loadState(engine, stream);
    // Pieces start at 0, piece, 2 x piece, ...; one starting at or after
    // failAfter fails.
    const int64_t lastStart = int64_t(piece) * ((kStateSize - 1) / piece);
    const bool streamHolds = failAfter < 0 || failAfter > lastStart;
    const bool complete = content.size() >= size_t(kStateSize) && streamHolds;
    // A whole .vstpreset file, header first, is refused whatever follows.
    const bool presetFile = content.size() >= 4 && std::memcmp(content.data(), "VST3", 4) == 0;
    const bool expected = complete && content[0] >= kStateVersion && !presetFile;
    FUZZ_CHECK((result == StateResult::Ok) == expected);
    if (!expected) {
        FUZZ_CHECK(engineImage(engine) == before);
        return 0;
    }
    checkEngine(engine);

    // Saving gives a valid record, which loads back to itself.
    const std::vector<uint8_t> record = saved(engine);
    DisplayEngine reloaded;
    MemoryStream again;
    again.data = record;
    FUZZ_CHECK(loadState(reloaded, again) == StateResult::Ok);
    FUZZ_CHECK(saved(reloaded) == record);
    // The dot pages are kept as they were in the stream.
    for (int i = 0; i < kPageCount * kPageRows * 2; ++i)
        FUZZ_CHECK(record[size_t(9 + i)] == content[size_t(9 + i)]);

    // A stream that takes the record in pieces, or fails part-way, is reported.
    ScriptedStream out({}, piece, failAfter);
    FUZZ_CHECK((saveState(engine, out) == StateResult::Ok) == streamHolds);
    if (streamHolds)
        FUZZ_CHECK(out.written == record);
    return 0;
}
