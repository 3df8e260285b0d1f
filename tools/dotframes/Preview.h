#pragma once
// Pages as text: one block of 16 lines a page, two characters a dot so the block
// looks square in a terminal.

#include <cstdint>
#include <ostream>

#include "Dither.h"

namespace dotframes {

void printPage(std::ostream& out, const PageRows& rows, std::int64_t index,
               std::int64_t startMicros);

} // namespace dotframes
