/*
 * Prints a page as a heading, numbered from 1 with its start in seconds, then one line a row with
 * "##" for a lit dot and ".." otherwise.
 */
#include "Preview.h"

#include <cstdio>

namespace dotframes {

void printPage(std::ostream& out, const PageRows& rows, std::int64_t index,
               std::int64_t startMicros) {
    char heading[64];
    std::snprintf(heading, sizeof heading, "page %lld at %.3f s\n",
                  static_cast<long long>(index + 1), double(startMicros) / 1e6);
    out << heading;
    for (int row = 0; row < kDots; ++row) {
        std::string line;
        for (int column = 0; column < kDots; ++column)
            line += dotLit(rows, row, column) ? "##" : "..";
        out << line << '\n';
    }
}

} // namespace dotframes
