#pragma once
// FFmpeg's demuxers over a file the program opened itself, never over its name.
// Given a name, libavformat takes "concat:", "http:", "pipe:" and the like for
// protocols, and a playlist's lines for more names to open. Here it reads one
// descriptor, the very one whose first bytes the caller may have checked, and any
// other file a format asks for is refused. Linux only, as FFmpeg's libraries are.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct AVFormatContext;

namespace lumipane::tools {

class MediaFile {
  public:
    // Opens `file` (taken over: closed with the MediaFile, or at once on failure)
    // for avformat_find_stream_info and av_read_frame. `head`: bytes already read
    // from it, given again first when the file cannot go back to its start (a pipe).
    // `demuxer`: FFmpeg's name of the format to read it as, or null to tell it from
    // the bytes and accept only the demuxers named in `allowed` (comma-separated).
    // Null on failure, with FFmpeg's error code in `result`; a format that is not
    // allowed gives its description in `refusedFormat` instead.
    static std::unique_ptr<MediaFile> open(std::FILE* file, const std::uint8_t* head,
                                           std::size_t headSize, const char* demuxer,
                                           const char* allowed, int& result,
                                           std::string& refusedFormat);
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    AVFormatContext* format() const { return context; }
    // False for a pipe or a device: no going back, no size.
    bool seekable() const;

  private:
    struct Reader;
    MediaFile() = default;
    std::unique_ptr<Reader> reader;
    AVFormatContext* context = nullptr;
};

} // namespace lumipane::tools
