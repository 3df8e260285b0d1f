#pragma once
// Animated GIFs through giflib, one frame at a time: each frame is drawn onto the
// logical screen as its disposal method says and handed on as a whole picture with
// its delay, so memory stays that of one screen whatever the frame count.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
    std::int64_t pixelsConverted() const { return convertedSoFar; }

  private:
    GifReader() = default;
    bool drawImage(std::string& error);

    void* gif = nullptr; // GifFileType
    int width = 0;
    int height = 0;
    int frameIndex = 0;
    std::vector<std::uint8_t> canvas; // RGBA
    // The area under a "restore previous" frame as it was before the frame.
    std::vector<std::uint8_t> restore;
    PixelRect restoreRect;
    bool restoreValid = false;
    // The parts of the screen the last frame changed (the area it undid of the frame
    // before, and its own), and the picture it went into.
    std::vector<PixelRect> dirty;
    const Picture* lastFilled = nullptr;
    std::int64_t convertedSoFar = 0;
    std::vector<std::uint8_t> line;
    // Graphics control of the next image, and the disposal the last image asked for.
    int delayHundredths = 0;
    int transparentIndex = -1;
    int disposal = 0;
    int pendingDisposal = 0;
    int pendingLeft = 0, pendingTop = 0, pendingWidth = 0, pendingHeight = 0;
};

} // namespace dotframes
