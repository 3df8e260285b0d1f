#pragma once
// Animated GIFs through the platform's decoder, one frame at a time: each frame is drawn onto the
// logical screen as its disposal method says and handed on as a whole picture with
// its delay, so memory stays that of one screen whatever the frame count.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Picture.h"

namespace dotframes {

// True when the bytes start with "GIF87a" or "GIF89a".
bool hasGifSignature(const std::uint8_t* bytes, std::size_t count);

// Browsers show a frame whose delay is 0 or 1 hundredths this long, and so do we.
inline constexpr std::int64_t kGifShortDelayMicros = 100000;

class GifReader {
  public:
    // Null with the reason in `error` when the file can't be opened or its screen
    // is zero-size or too large.
    static std::unique_ptr<GifReader> open(const std::filesystem::path& path, std::string& error);
    ~GifReader();
    GifReader(const GifReader&) = delete;
    GifReader& operator=(const GifReader&) = delete;

    enum class Step { Frame, End, Failed };
    // The screen after the next frame, and how long it shows. End after the
    // trailer; Failed with the reason when the file is damaged or cut short. Given
    // the picture it filled last time, it redoes only the part the frame changed
    // and says which (Picture::changed).
    Step next(Picture& picture, std::int64_t& delayMicros, std::string& error);

    // Screen pixels turned into luminance so far.
    std::int64_t pixelsConverted() const;

  private:
    GifReader();
    // The decoder's own state and the screen, behind the interface so that each
    // platform's decoder (giflib, the Windows Imaging Component) keeps its own.
    struct State;
    std::unique_ptr<State> state;
};

} // namespace dotframes
