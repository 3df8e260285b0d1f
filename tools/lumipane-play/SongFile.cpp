/*
 * Loads a song file named by a UTF-8 path. readSongFile reads the whole file into memory under the
 * size cap, then picks a reader by the lower-cased extension, and falls back to the "MThd" header
 * test for any other name. A MIDI or .syx load that succeeds is then scanned for SysEx checksum
 * errors, whose report becomes the load's warning rather than an error. The .txt reader's result
 * is returned as it is. Every failure leaves only the reason in SongLoad::error.
 */
#include "SongFile.h"

#include "FileAccess.h"
#include "SmfReader.h"
#include "SysexChecksum.h"
#include "SysexFileReader.h"
#include "Utf8Path.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

namespace lumipane::play {
namespace {

std::string lowerCaseExtension(const std::string& path) {
    std::string extension = utf8FromPath(pathFromUtf8(path).extension());
    // Each byte goes to tolower as unsigned char, so bytes above 0x7F never reach it as negative
    // values; "Song.MID" gives ".mid".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// Reads the whole file; on failure returns false with the reason in error.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code status;
    const auto type = std::filesystem::status(pathFromUtf8(path), status).type();
    // Tested before the error code so that a missing path gets the short message, whatever the
    // code holds.
    if (type == std::filesystem::file_type::not_found) {
        error = "no such file";
        return false;
    }
    if (status) {
        error = status.message();
        return false;
    }
    if (type == std::filesystem::file_type::directory) {
        error = "is a folder, not a file";
        return false;
    }
    if (type != std::filesystem::file_type::regular) {
        error = "not a regular file";
        return false;
    }
    std::FILE* file = openFile(path, "rb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    bytes.clear();
    // The cap is checked before each insert, so at most 16u << 20 = 16,777,216 bytes are ever
    // kept: a file of exactly that size is read, and one byte more is refused.
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (bytes.size() + got > kMaxSongFileBytes) {
            std::fclose(file);
            error = "file too large (over 16 MiB)";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread returning 0 ends the loop both at end of file and on an error; ferror tells the two
    // apart.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "read error";
        return false;
    }
    return true;
}

bool startsWithMidiHeader(const std::vector<uint8_t>& bytes) {
    // Shorter than four bytes can never match.
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0;
}

// Names the first SysEx message of `load` whose checksum is wrong, by its song time.
void checkChecksums(SongLoad& load) {
    lumipane::tools::ChecksumFindings checksums("message");
    for (const SongEvent& event : load.song.events) {
        if (event.kind != SongEventKind::SysEx)
            continue;
        const std::span<const uint8_t> message(&load.song.sysexBytes[event.sysexOffset],
                                               event.sysexSize);
        checksums.check(message, [&] {
            char place[48];
            // The event's sample divided by the sample rate, shown in seconds with millisecond
            // precision.
            std::snprintf(place, sizeof place, "the message at %.3f s",
                          double(event.sample) / double(kSampleRate));
            return std::string(place);
        });
    }
    // Replaces any warning the reader left with this scan's report.
    load.warning = checksums.report();
}

SongLoad readBinarySong(const std::vector<uint8_t>& bytes, bool syx) {
    // Checksums are scanned only in a song that loaded without error.
    SongLoad load = syx ? readSyxFile(bytes) : readMidiFile(bytes);
    if (load.ok())
        checkChecksums(load);
    return load;
}

} // namespace

// The extension wins over the content: a .txt file that starts with "MThd" is still read as hex
// text, and only an unrecognised extension falls back to the header test.
SongLoad readSongFile(const std::string& path) {
    SongLoad load;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes, load.error))
        return load;
    const std::string extension = lowerCaseExtension(path);
    if (extension == ".mid" || extension == ".midi")
        return readBinarySong(bytes, false);
    if (extension == ".syx")
        return readBinarySong(bytes, true);
    if (extension == ".txt")
        return readHexTextFile(bytes);
    if (startsWithMidiHeader(bytes))
        return readBinarySong(bytes, false);
    load.error = "not a MIDI file (expected a .mid, .midi, .syx or .txt file)";
    return load;
}

} // namespace lumipane::play
