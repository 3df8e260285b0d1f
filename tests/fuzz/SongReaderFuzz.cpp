// lumipane-play's song readers: Standard MIDI Files, .syx and hex text files
// of any content. A refused file names a reason; an accepted one gives a song
// within the player's limits (see SongChecks.h). The first byte picks the reader, as
// the extension does in the program.

#include <cstdint>
#include <vector>

#include "SmfReader.h"
#include "SongChecks.h"
#include "SysexFileReader.h"

using namespace lumipane;
using namespace lumipane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0)
        return 0;
    const std::vector<uint8_t> file(bytes + 1, bytes + size);
    play::SongLoad load;
    switch (bytes[0] % 3) {
    case 0:
        load = play::readMidiFile(file);
        break;
    case 1:
        load = play::readSyxFile(file);
        break;
    default:
        load = play::readHexTextFile(file);
        break;
    }
    if (!load.ok()) {
        FUZZ_CHECK(load.song.events.empty());
        return 0;
    }
    checkSong(load.song);
    return 0;
}
