#pragma once
// Pictures and videos through FFmpeg's libraries (libavformat, libavcodec,
// libswscale): the frames of a file's video stream, decoded in order and brought
// to a Picture's linear luminance and alpha. Linux only; every FFmpeg call of
// dotframes lives behind this class.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "Picture.h"

namespace dotframes {

class MediaDecoder {
  public:
    // Reads the open `file` (taken over), never a name, so nothing but the file
    // checked is read. `head`: its first bytes, already read by the caller.
    // `demuxer`: FFmpeg's name of the file's format ("jpeg_pipe", ...), or null to let
    // FFmpeg tell it among the video containers dotframes knows (MP4 and MOV,
    // Matroska and WebM, AVI, MPEG program streams). Null with the reason in `error`
    // (unreadable, not a format FFmpeg reads, no video stream, no decoder for it,
    // zero-size or larger than kMaxPicturePixels).
    static std::unique_ptr<MediaDecoder> open(std::FILE* file, const std::uint8_t* head,
                                              std::size_t headSize, const char* demuxer,
                                              std::string& error);
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    enum class Step { Frame, End, Failed };
    // Decodes the next frame and keeps it; Failed with the reason when the file is
    // damaged or cut short (decoders are told to stop at damage rather than hide it).
    Step decode(std::string& error);
    // The kept frame: its time from the stream's start, or -1 when it has none.
    std::int64_t frameMicros() const;
    // How long the file says the kept frame lasts, or -1.
    std::int64_t frameDurationMicros() const;
    // The kept frame's EXIF orientation (1..8), 1 when it has none.
    int frameOrientation() const;
    // The kept frame into `picture`; false with the reason (size out of bounds, no
    // memory, a pixel format that cannot be converted).
    bool convert(Picture& picture, std::string& error);

    // Goes back to the last key frame at or before `micros`; false when the file
    // cannot seek (reading then starts at its beginning).
    bool seek(std::int64_t micros);
    // The video stream's length as the file declares it, or -1 when it does not say.
    std::int64_t durationMicros() const;
    // One frame at the stream's average rate, or 40 ms when it has none.
    std::int64_t nominalFrameMicros() const;

  private:
    struct State;
    explicit MediaDecoder(std::unique_ptr<State> state);
    static bool prepare(State& state, std::string& error);
    std::unique_ptr<State> state;
};

} // namespace dotframes
