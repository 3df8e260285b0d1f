#pragma once
// Bytes as the hex text dotreel reads: upper-case pairs separated by spaces.
// Written here independently of the program, so a test compares against it.

#include <cstdint>
#include <string>
#include <vector>

inline std::string hexText(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}
