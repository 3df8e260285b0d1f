/*
 * Builds the exact message bytes the tests feed to the plug-in: each helper fills a fresh
 * DisplayEngine, runs the codec's encoder and copies the encoded buffer out.
 */
#include "LcdProbes.h"

#include <algorithm>
#include <cstring>

#include "SysexCodec.h"

namespace lumipane::test {

std::vector<uint8_t> dotPageMessage(int page, const uint32_t (&rows)[kPageRows]) {
    DisplayEngine sender;
    sender.editPage = page;
    std::copy(std::begin(rows), std::end(rows), sender.dotPages[page]);
    encodePageMessage(sender);
    return std::vector<uint8_t>(sender.pageMessage, sender.pageMessage + kPageMessageSize);
}

std::vector<uint8_t> textMessage(const char* text) {
    DisplayEngine sender;
    std::fill(std::begin(sender.messageText), std::end(sender.messageText), '\0');
    // Zero fill plus at most kMessageTextSize - 1 copied bytes keeps the text terminated; longer
    // text is cut.
    std::strncpy(sender.messageText, text, kMessageTextSize - 1);
    encodeTextMessage(sender);
    const uint8_t* begin = sender.textMessage;
    const uint8_t* last = std::find(begin, begin + kTextMessageSize, uint8_t(0xF7));
    // Stops after the first 0xF7 end byte; without one, find returns the buffer's end and min
    // keeps the whole buffer.
    return std::vector<uint8_t>(begin, std::min(last + 1, begin + kTextMessageSize));
}

} // namespace lumipane::test
