// lumipane-play's reading of a recording (--audio) through the file as it comes:
// the length a WAV's header declares, then FFmpeg's demuxers over the open file.
// A WAV's lengths are never negative and never hold more than they declare; a file
// that opens is one of the recording containers, never a playlist or a list of
// files, and no other file is opened while its packets are read.

#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "MediaFile.h"
#include "RecordingFormats.h"
#include "WavLength.h"

namespace {

// Far more packets than a seed holds; a hostile file claiming more stops here.
constexpr int kMostPackets = 256;

const std::filesystem::path& inputPath() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("fuzz-recording-" + std::to_string(getpid()) + ".input");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    av_log_set_level(AV_LOG_QUIET);
    const std::filesystem::path& path = inputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(bytes, 1, size, file);
    std::fclose(file);
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return 0;

    lumipane::play::WavLength length;
    if (lumipane::play::readWavLength(file, length)) {
        FUZZ_CHECK(length.declaredMillis >= 0 && length.heldMillis >= 0);
        FUZZ_CHECK(length.heldMillis <= length.declaredMillis);
    }
    int result = 0;
    std::string refused;
    auto media = lumipane::tools::MediaFile::open(
        file, nullptr, 0, nullptr, lumipane::play::kRecordingDemuxers, result, refused);
    if (!media) {
        FUZZ_CHECK(result < 0);
        return 0;
    }
    AVFormatContext* format = media->format();
    FUZZ_CHECK(av_match_list(format->iformat->name, lumipane::play::kRecordingDemuxers, ',') > 0);
    if (avformat_find_stream_info(format, nullptr) < 0)
        return 0;
    AVPacket* packet = av_packet_alloc();
    for (int i = 0; packet != nullptr && i < kMostPackets && av_read_frame(format, packet) >= 0;
         ++i)
        av_packet_unref(packet);
    av_packet_free(&packet);
    return 0;
}
