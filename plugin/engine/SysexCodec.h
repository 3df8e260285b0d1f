#pragma once
// Display SysEx messages in both families: decoding what a sequence sends to
// the LCD, and encoding the two messages the user builds in the editor.
//
// R-Format: Roland GS style (41H, display model 45H). Y-Format: Yamaha XG
// style (43H, model 4CH). Both also answer the universal GM System On.

#include <cstdint>

#include "DisplayEngine.h"

namespace lumipane {

// `data` points at the bytes after F0; `length` counts them, trailing F7
// included. Any length from 0 up is safe; nothing outside the bytes is read.
void decodeRolandSysex(DisplayEngine& engine, const uint8_t* data, int32_t length,
                       int32_t sampleOffset);
void decodeYamahaSysex(DisplayEngine& engine, const uint8_t* data, int32_t length,
                       int32_t sampleOffset);

// Places a received text (1..32 characters, used as received) on the strip:
// held when it fits the line, scrolled otherwise.
void showDisplayText(DisplayEngine& engine, const char* text, int32_t count, int32_t sampleOffset);

// Steps the text window from textTimerPos up to `sampleOffset`.
void advanceTextTimer(DisplayEngine& engine, int32_t sampleOffset);

// Channel records back to program 0, volume 100, expression 127.
void resetChannels(DisplayEngine& engine);

// R-Format dot data (four groups of 16 bytes) into page 0..9; count 0..64.
void writeRolandDotPage(DisplayEngine& engine, int32_t page, const uint8_t* data, int32_t count);

// Y-Format bitmap data (48 positions) into page 0; data byte j goes to
// position start + j while that is below 48.
void writeYamahaBitmap(DisplayEngine& engine, const uint8_t* data, int32_t start, int32_t count);

// Rebuild pageMessage/pageMessageHex from the edit page (page 0 in Y-Format).
void encodePageMessage(DisplayEngine& engine);
// Rebuild textMessage/textMessageHex from messageText.
void encodeTextMessage(DisplayEngine& engine);

// The R-Format display-page message that shows the edit page (F0 41 dev 45 12
// 10 20 00 page checksum F7): a written page other than page 1 is only stored
// until such a message shows it. Returns its length, 0 in Y-Format, whose
// bitmap message shows itself.
inline constexpr int32_t kShowPageMessageSize = 11;
int32_t encodeShowPageMessage(const DisplayEngine& engine,
                              uint8_t (&message)[kShowPageMessageSize]);

// Each byte as two upper-case hex digits followed by a space: 3 x count characters.
void writeHexText(const uint8_t* bytes, int32_t count, char* out);

// (128 - sum mod 128) mod 128.
uint8_t rolandChecksum(const uint8_t* bytes, int32_t count);

// Stores the device number wrapped into the current format's range, then
// rebuilds both messages.
void setDeviceId(DisplayEngine& engine, int8_t value);

} // namespace lumipane
