#pragma once
// Dot pages as display messages, built by the engine's own encoder: R-Format page
// messages for one of the ten pages, each with the display-page message that shows
// it, or Y-Format bitmaps, which show themselves.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "Dither.h"

namespace lumipane {
struct DisplayEngine;
}

namespace dotframes {

enum class MessageFormat { R, Y };

// The R-Format display-page message: F0 41 dev 45 12 10 20 00 page cs F7.
inline constexpr std::size_t kShowMessageSize = 11;
using ShowMessage = std::array<std::uint8_t, kShowMessageSize>;

class PageEncoder {
  public:
    // `pageIndex` 0..9 ("Page 1" to "Page 10"); Y-Format always writes the bitmap.
    PageEncoder(MessageFormat format, int pageIndex);
    ~PageEncoder();
    PageEncoder(const PageEncoder&) = delete;
    PageEncoder& operator=(const PageEncoder&) = delete;

    // The page message of `rows` (74 bytes R-Format, 56 Y-Format), valid until the
    // next call.
    std::span<const std::uint8_t> pageMessage(const PageRows& rows);
    // Its hex text exactly as the plug-in exports it.
    std::string pageMessageHex(const PageRows& rows);
    // R-Format only: the message that shows the page.
    const ShowMessage& showMessage() const { return show; }
    std::string showMessageHex() const;

    MessageFormat messageFormat() const { return format; }
    // Bytes a frame puts on the cable: page message, plus the show message in R-Format.
    std::size_t bytesPerFrame() const;

  private:
    void encode(const PageRows& rows);

    MessageFormat format;
    int pageIndex;
    std::unique_ptr<lumipane::DisplayEngine> engine;
    ShowMessage show{};
};

// Upper-case pairs separated by single spaces, as the engine writes them.
std::string hexPairs(std::span<const std::uint8_t> bytes);

} // namespace dotframes
