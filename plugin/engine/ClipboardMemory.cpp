/*
 * Keeps placed text in its public fields; `unavailable` fails both calls, and a read before any
 * place fails.
 */
#include "ClipboardMemory.h"

namespace lumipane {

bool MemoryClipboard::placeText(std::string_view newText) {
    if (unavailable)
        return false;
    text = newText;
    holdsText = true;
    return true;
}

bool MemoryClipboard::readText(std::string& out) {
    if (unavailable || !holdsText)
        return false;
    out = text;
    return true;
}

} // namespace lumipane
