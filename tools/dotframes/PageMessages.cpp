/*
 * Wraps one DisplayEngine set to a single message format and page. encode writes the rows into the
 * engine's dot page and lets the engine build the message, which pageMessage and pageMessageHex
 * then read back from the engine's buffers. The show message is built once, in the constructor.
 */
#include "PageMessages.h"

#include <cstring>

#include "DisplayEngine.h"
#include "SysexCodec.h"

namespace dotframes {
namespace {

// Bytes in one R-Format and one Y-Format page message.
constexpr std::size_t kRolandPageSize = 74;
constexpr std::size_t kYamahaPageSize = 56;

} // namespace

PageEncoder::PageEncoder(MessageFormat format, int pageIndex)
    : format(format), pageIndex(pageIndex), engine(std::make_unique<lumipane::DisplayEngine>()) {
    engine->sysexFormat = format == MessageFormat::Y ? lumipane::SysexFormat::YFormat
                                                     : lumipane::SysexFormat::RFormat;
    engine->editPage = format == MessageFormat::Y ? 0 : pageIndex;
    // Brings the default device number into the format's range and builds once.
    lumipane::setDeviceId(*engine, engine->deviceId);
    // The device byte comes from the page message the engine has just built, so both messages
    // address the same device. The checksum covers the four address bytes.
    const std::uint8_t address[4] = {0x10, 0x20, 0x00, std::uint8_t(pageIndex)};
    show = {0xF0,
            0x41,
            engine->pageMessage[2],
            0x45,
            0x12,
            address[0],
            address[1],
            address[2],
            address[3],
            lumipane::rolandChecksum(address, 4),
            0xF7};
}

PageEncoder::~PageEncoder() = default;

void PageEncoder::encode(const PageRows& rows) {
    const int page = format == MessageFormat::Y ? 0 : pageIndex;
    for (int row = 0; row < kDots; ++row)
        engine->dotPages[page][row] = rows[std::size_t(row)] & 0xFFFFu;
    lumipane::encodePageMessage(*engine);
}

std::span<const std::uint8_t> PageEncoder::pageMessage(const PageRows& rows) {
    encode(rows);
    return {engine->pageMessage, format == MessageFormat::Y ? kYamahaPageSize : kRolandPageSize};
}

std::string PageEncoder::pageMessageHex(const PageRows& rows) {
    encode(rows);
    // strnlen stops at the buffer's end if it finds no terminator there.
    return std::string(engine->pageMessageHex,
                       strnlen(engine->pageMessageHex, sizeof engine->pageMessageHex));
}

std::string PageEncoder::showMessageHex() const {
    return hexPairs(show);
}

std::size_t PageEncoder::bytesPerFrame() const {
    // R-Format puts 74 + 11 = 85 bytes on the cable per frame; Y-Format puts 56.
    return format == MessageFormat::Y ? kYamahaPageSize : kRolandPageSize + kShowMessageSize;
}

std::string hexPairs(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and one separator per byte: {0xF0, 0x41} gives "F0 41", and an empty span gives
    // an empty string.
    text.reserve(bytes.size() * 3);
    for (std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

} // namespace dotframes
