#include "SysexCodec.h"

#include <algorithm>
#include <cstring>

namespace lumipane {

namespace {

constexpr uint8_t kRolandId = 0x41;
constexpr uint8_t kRolandGsModel = 0x42;
constexpr uint8_t kRolandDisplayModel = 0x45;
constexpr uint8_t kRolandDataSet = 0x12;
constexpr uint8_t kYamahaId = 0x43;
constexpr uint8_t kYamahaXgModel = 0x4C;
constexpr uint8_t kEndOfExclusive = 0xF7;

// Universal non-realtime, device 7F (all), General MIDI, GM System On.
constexpr uint8_t kGmSystemOn[] = {0x7E, 0x7F, 0x09, 0x01};
// Data set to 40 00 7F (GS Reset) with value 00 and its checksum byte 41H.
constexpr uint8_t kGsResetTail[] = {0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};

constexpr int32_t kMaxTextLength = 32;
constexpr int32_t kMaxDotBytes = 64;
constexpr int32_t kBitmapPositions = 48;
constexpr int32_t kRolandPageMessageSize = 74;
constexpr int32_t kYamahaPageMessageSize = 56;
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isGmSystemOn(const uint8_t* d, int32_t length) {
    return length >= 4 && std::memcmp(d, kGmSystemOn, sizeof kGmSystemOn) == 0;
}

// Shows dot page `page` from the event's offset on for the display time.
void showPage(DisplayEngine& engine, int32_t page, int32_t sampleOffset) {
    engine.pageTimerPos = std::max(engine.pageTimerPos, sampleOffset);
    engine.shownPage = page;
    engine.pageTimer = engine.pageDisplayTime;
}

void decodeRolandDisplay(DisplayEngine& engine, const uint8_t* d, int32_t length,
                         int32_t sampleOffset) {
    if (d[3] != kRolandDataSet || d[4] != 0x10)
        return;
    const uint8_t a = d[5];
    const uint8_t b = d[6];
    // Everything after the address except the checksum and F7.
    const int32_t payload = length - 9;
    if (a == 0x00) {
        if (b == 0x00)
            showDisplayText(engine, reinterpret_cast<const char*>(d + 7),
                            std::min(payload, kMaxTextLength), sampleOffset);
        return;
    }
    if (a == 0x20) {
        const uint8_t v = d[7];
        if (b == 0x00 && v <= 10) {
            // Values 0..9 name the ten pages; 10 names none, so it clears the
            // picture and returns the LCD to the level bars rather than show
            // anything from outside the page table.
            if (v < kPageCount)
                showPage(engine, v, sampleOffset);
            else
                engine.shownPage = -1;
        } else if (b == 0x01 && v <= 15) {
            setDisplayTimeIndex(engine, v);
        }
        return;
    }
    // Dot pages live at 10 01 00 .. 10 05 40; any other low byte (20H, 80H,
    // C0H...) names no page.
    if (a > 0x05 || (b != 0x00 && b != 0x40))
        return;
    const int32_t page = 2 * a - (b == 0x00 ? 2 : 1);
    writeRolandDotPage(engine, page, d + 7, std::min(payload, kMaxDotBytes));
    if (page == 0)
        showPage(engine, 0, sampleOffset);
    engine.pagesChanged |= 1u << page;
}

// Device byte of an outgoing R-Format message.
uint8_t rolandDeviceByte(int8_t deviceId) {
    return deviceId < 0 ? 0x10 : uint8_t(deviceId & 0x7F);
}

// Device byte of an outgoing Y-Format message: the XG form 1n.
uint8_t yamahaDeviceByte(int8_t deviceId) {
    return deviceId < 0 ? 0x10 : uint8_t((deviceId & 0x6F) | 0x10);
}

void encodeRolandPage(DisplayEngine& engine) {
    const int32_t page = std::clamp(engine.editPage, 0, kPageCount - 1);
    const uint32_t* rows = engine.dotPages[page];
    uint8_t* m = engine.pageMessage;
    m[0] = 0xF0;
    m[1] = kRolandId;
    m[2] = rolandDeviceByte(engine.deviceId);
    m[3] = kRolandDisplayModel;
    m[4] = kRolandDataSet;
    m[5] = 0x10;
    m[6] = uint8_t((page + 2) / 2);
    m[7] = page % 2 == 0 ? 0x00 : 0x40;
    for (int i = 0; i < kPageRows; ++i) {
        m[8 + i] = uint8_t((rows[i] >> 11) & 0x1F);
        m[24 + i] = uint8_t((rows[i] >> 6) & 0x1F);
        m[40 + i] = uint8_t((rows[i] >> 1) & 0x1F);
        m[56 + i] = (rows[i] & 1) != 0 ? 0x10 : 0x00;
    }
    m[72] = rolandChecksum(m + 5, 67);
    m[73] = kEndOfExclusive;
    // 74 bytes make 221 characters; the last separator becomes the NUL and the
    // text fills its field exactly.
    static_assert(3 * kRolandPageMessageSize == kPageMessageHexSize);
    writeHexText(m, kRolandPageMessageSize, engine.pageMessageHex);
    engine.pageMessageHex[kPageMessageHexSize - 1] = '\0';
}

void encodeYamahaPage(DisplayEngine& engine) {
    const uint32_t* rows = engine.dotPages[0];
    uint8_t* m = engine.pageMessage;
    m[0] = 0xF0;
    m[1] = kYamahaId;
    m[2] = yamahaDeviceByte(engine.deviceId);
    m[3] = kYamahaXgModel;
    m[4] = 0x07;
    m[5] = 0x00;
    m[6] = 0x00;
    for (int i = 0; i < kPageRows; ++i) {
        m[7 + i] = uint8_t((rows[i] >> 9) & 0x7F);
        m[23 + i] = uint8_t((rows[i] >> 2) & 0x7F);
        m[39 + i] = uint8_t((rows[i] & 0x03) << 5);
    }
    std::memset(m + 55, kEndOfExclusive, kPageMessageSize - 55);
    // Bitmap files have always carried the space after the last byte, so the
    // text keeps it: 168 characters, then NUL.
    std::memset(engine.pageMessageHex, 0, sizeof engine.pageMessageHex);
    writeHexText(m, kYamahaPageMessageSize, engine.pageMessageHex);
}

// The start both decoders share: a message too short for a maker's header
// can only be a GM System On. True when the message needs nothing more.
bool handledAsShortMessage(DisplayEngine& engine, const uint8_t* data, int32_t length) {
    if (data == nullptr || length <= 0)
        return true;
    if (length <= 5) {
        if (isGmSystemOn(data, length))
            resetChannels(engine);
        return true;
    }
    return false;
}

} // namespace

void writeHexText(const uint8_t* bytes, int32_t count, char* out) {
    for (int32_t i = 0; i < count; ++i) {
        out[3 * i] = kHexDigits[bytes[i] >> 4];
        out[3 * i + 1] = kHexDigits[bytes[i] & 0x0F];
        out[3 * i + 2] = ' ';
    }
}

void decodeRolandSysex(DisplayEngine& engine, const uint8_t* data, int32_t length,
                       int32_t sampleOffset) {
    if (handledAsShortMessage(engine, data, length))
        return;
    if (length < 10 || data[0] != kRolandId)
        return;
    if (engine.deviceId >= 0 && data[1] != uint8_t(engine.deviceId))
        return;
    if (data[2] == kRolandGsModel) {
        if (std::memcmp(data + 3, kGsResetTail, sizeof kGsResetTail) == 0)
            resetChannels(engine);
    } else if (data[2] == kRolandDisplayModel) {
        decodeRolandDisplay(engine, data, length, sampleOffset);
    }
}

void decodeYamahaSysex(DisplayEngine& engine, const uint8_t* data, int32_t length,
                       int32_t sampleOffset) {
    if (handledAsShortMessage(engine, data, length))
        return;
    if (length < 8 || data[0] != kYamahaId || data[2] != kYamahaXgModel)
        return;
    if (engine.deviceId >= 0 && data[1] != uint8_t(engine.deviceId | 0x10))
        return;
    // Everything after the address except the F7.
    const int32_t payload = length - 7;
    switch (data[3]) {
    case 0x00: // XG System On
        if (data[4] == 0x00 && data[5] == 0x7E && data[6] == 0x00)
            resetChannels(engine);
        break;
    case 0x06: // display letters
        if (data[4] == 0x00 && data[5] == 0x00)
            showDisplayText(engine, reinterpret_cast<const char*>(data + 6),
                            std::min(payload, kMaxTextLength), sampleOffset);
        break;
    case 0x07: // display bitmap
        if (data[4] == 0x00) {
            writeYamahaBitmap(engine, data + 6, data[5], std::min(payload, kMaxDotBytes));
            showPage(engine, 0, sampleOffset);
            // Added to, not replaced: a mark another page got since the last
            // frame must still reach the editor.
            engine.pagesChanged |= 1u;
        }
        break;
    default:
        break;
    }
}

void showDisplayText(DisplayEngine& engine, const char* text, int32_t count, int32_t sampleOffset) {
    if (text == nullptr || count <= 0)
        return;
    const int32_t n = std::min(count, kMaxTextLength);
    advanceTextTimer(engine, sampleOffset);
    if (n <= kTextLineLength) {
        // Centred, the larger half of the margin on the left.
        const int32_t pad = (kTextLineLength - n + 1) / 2;
        std::memset(engine.textBuffer, ' ', kTextLineLength);
        std::memcpy(engine.textBuffer + pad, text, size_t(n));
        engine.textWindowPos = kStripTextStart;
        engine.textWindowEnd = 0;
        engine.textMode = TextMode::Hold;
        engine.textTimer = engine.textDisplayTime;
        engine.lineTailPtr = engine.instrumentLine;
        return;
    }
    // The text, "<", then the instrument line again, so the scroll comes to
    // rest on the name (at most 32 + 1 + 16 bytes; the last byte stays NUL).
    std::memcpy(engine.textBuffer, text, size_t(n));
    engine.textBuffer[n] = '<';
    char* tail = engine.textBuffer + n + 1;
    std::memcpy(tail, engine.instrumentLine, kTextLineLength);
    engine.lineTailPtr = tail;
    engine.textWindowPos = 0;
    engine.textWindowEnd = n + 18;
    engine.textMode = TextMode::Scroll;
    engine.textTimer = kScrollStepTime;
}

void advanceTextTimer(DisplayEngine& engine, int32_t sampleOffset) {
    if (engine.textTimerPos >= sampleOffset)
        return;
    if (engine.textMode != TextMode::InstrumentLine) {
        engine.textTimer -= float(sampleOffset - engine.textTimerPos) * engine.secondsPerSample;
        if (engine.textTimer <= 0.0f) {
            if (engine.textMode == TextMode::Scroll) {
                // A scroll never has more steps than the strip has characters,
                // so the catch-up ends even with an absurd sample rate.
                int32_t steps = 0;
                do {
                    engine.textTimer += kScrollStepTime;
                    engine.textWindowPos += 1;
                } while (engine.textTimer <= 0.0f && ++steps < kStripLength);
                if (engine.textTimer <= 0.0f)
                    engine.textTimer = 0.0f;
                if (engine.textWindowPos >= engine.textWindowEnd) {
                    engine.textWindowPos = engine.textWindowEnd;
                    engine.textMode = TextMode::Hold;
                }
            } else {
                engine.textWindowPos = 0;
                engine.textMode = TextMode::InstrumentLine;
            }
        }
    }
    engine.textTimerPos = sampleOffset;
}

void resetChannels(DisplayEngine& engine) {
    for (ChannelState& channel : engine.channels)
        channel = ChannelState{};
}

void writeRolandDotPage(DisplayEngine& engine, int32_t page, const uint8_t* data, int32_t count) {
    if (page < 0 || page >= kPageCount || data == nullptr)
        return;
    const int32_t k = std::min(count, kMaxDotBytes);
    uint32_t* rows = engine.dotPages[page];
    for (int32_t j = 0; j < k; ++j) {
        const int32_t group = j / kPageRows;
        uint32_t& row = rows[j % kPageRows];
        if (group < 3) {
            // Groups 0..2 carry five columns each in bits 4..0.
            const int shift = 11 - 5 * group;
            row = (row & ~(0x1Fu << shift)) | (uint32_t(data[j] & 0x1F) << shift);
        } else {
            row = (row & ~1u) | ((data[j] >> 4) & 1u);
        }
        row &= 0xFFFFu;
    }
}

void writeYamahaBitmap(DisplayEngine& engine, const uint8_t* data, int32_t start, int32_t count) {
    if (data == nullptr || start < 0 || start >= kBitmapPositions)
        return;
    // A start above 0 shifts the data along the positions; nothing goes past
    // the last position.
    const int32_t k = std::min({count, kMaxDotBytes, kBitmapPositions - start});
    uint32_t* rows = engine.dotPages[0];
    for (int32_t j = 0; j < k; ++j) {
        const int32_t position = start + j;
        const int32_t group = position / kPageRows;
        uint32_t& row = rows[position % kPageRows];
        const uint32_t byte = data[j];
        if (group == 0)
            row = (row & ~(0x7Fu << 9)) | ((byte & 0x7F) << 9);
        else if (group == 1)
            row = (row & ~(0x7Fu << 2)) | ((byte & 0x7F) << 2);
        else
            row = (row & ~0x3u) | ((byte >> 5) & 0x3);
        row &= 0xFFFFu;
    }
}

void encodePageMessage(DisplayEngine& engine) {
    if (engine.sysexFormat == SysexFormat::YFormat)
        encodeYamahaPage(engine);
    else
        encodeRolandPage(engine);
}

void encodeTextMessage(DisplayEngine& engine) {
    uint8_t text[kMaxTextLength];
    int32_t n = 0;
    while (n < kMaxTextLength) {
        const uint8_t c = uint8_t(engine.messageText[n]);
        if (c < 0x20 || c >= 0x80)
            break;
        text[n++] = c;
    }
    if (n == 0)
        text[n++] = ' ';

    uint8_t* m = engine.textMessage;
    int32_t size = 0;
    if (engine.sysexFormat == SysexFormat::YFormat) {
        const uint8_t head[] = {
            0xF0, kYamahaId, yamahaDeviceByte(engine.deviceId), kYamahaXgModel, 0x06, 0x00, 0x00};
        std::memcpy(m, head, sizeof head);
        std::memcpy(m + 7, text, size_t(n));
        size = n + 8;
        std::memset(m + n + 7, kEndOfExclusive, size_t(kTextMessageSize - (n + 7)));
        std::memset(engine.textMessageHex, 0, sizeof engine.textMessageHex);
    } else {
        const uint8_t head[] = {0xF0,
                                kRolandId,
                                rolandDeviceByte(engine.deviceId),
                                kRolandDisplayModel,
                                kRolandDataSet,
                                0x10,
                                0x00,
                                0x00};
        std::memcpy(m, head, sizeof head);
        std::memcpy(m + 8, text, size_t(n));
        m[n + 8] = rolandChecksum(m + 5, n + 3);
        m[n + 9] = kEndOfExclusive;
        size = n + 10;
    }
    writeHexText(m, size, engine.textMessageHex);
    engine.textMessageHex[3 * size - 1] = '\0';
}

int32_t encodeShowPageMessage(const DisplayEngine& engine,
                              uint8_t (&message)[kShowPageMessageSize]) {
    if (engine.sysexFormat != SysexFormat::RFormat)
        return 0;
    const int32_t page = std::clamp(engine.editPage, 0, kPageCount - 1);
    const uint8_t m[kShowPageMessageSize] = {0xF0,
                                             kRolandId,
                                             rolandDeviceByte(engine.deviceId),
                                             kRolandDisplayModel,
                                             kRolandDataSet,
                                             0x10,
                                             0x20,
                                             0x00,
                                             uint8_t(page),
                                             0x00,
                                             kEndOfExclusive};
    std::memcpy(message, m, sizeof m);
    message[9] = rolandChecksum(message + 5, 4);
    return kShowPageMessageSize;
}

uint8_t rolandChecksum(const uint8_t* bytes, int32_t count) {
    if (bytes == nullptr)
        return 0;
    uint32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += bytes[i];
    return uint8_t((128 - sum % 128) % 128);
}

void setDeviceId(DisplayEngine& engine, int8_t value) {
    const int8_t highest = engine.sysexFormat == SysexFormat::YFormat ? 15 : 31;
    if (value < -1)
        engine.deviceId = highest;
    else if (value > highest)
        engine.deviceId = -1;
    else
        engine.deviceId = value;
    encodePageMessage(engine);
    encodeTextMessage(engine);
}

} // namespace lumipane
