#pragma once
// Pixels behind bitmaps and the coverage of texts, shared by the GDI+ back end only.
// Pixels are premultiplied ARGB words, like the off-screen surface's.

#include "FontDesc.h"

#include <cstddef>
#include <cstdint>
#include <emmintrin.h>
#include <memory>
#include <string_view>
#include <vector>

namespace Gdiplus {
class FontFamily;
}

namespace lumigui {

struct PlatformBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // rows `width` words apart

    // The pixels faded to `alpha`. Views keep their alpha for a long time (the LCD
    // contrast), and copying a faded copy is much cheaper than fading on every draw.
    const uint32_t* faded(float alpha) const;

  private:
    struct Faded {
        float alpha = -1;
        std::vector<uint32_t> pixels;
    };
    static constexpr size_t kFadedCopies = 4;
    mutable Faded fadedCopies[kFadedCopies];
    mutable size_t nextCopy = 0;
};

// The coverage of a text as drawn by GDI+, kept so that the same text at the same
// fraction of a pixel is drawn again without GDI+.
struct TextMask {
    std::vector<uint8_t> coverage; // rows `width` bytes apart; empty when there is no ink
    int width = 0;
    int height = 0;
    // The mask's top-left pixel, relative to the whole-pixel part of the text's origin.
    int left = 0;
    int top = 0;
};

// The family that draws `font`: its own, else one the system has; null when the system
// has no font at all.
const Gdiplus::FontFamily* fontFamily(const CFontDesc& font);

// The mask of `utf8` in `font` with its baseline origin at (`fractionX`, `fractionY`),
// both in [0, 1); null when GDI+ cannot draw it or it is too large for a mask.
std::shared_ptr<const TextMask> textMask(const CFontDesc& font, std::string_view utf8,
                                         double fractionX, double fractionY);

// 8-bit multiply with rounding, as the Linux back end's compositor does it.
inline uint32_t mul8(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 0x80;
    return (t + (t >> 8)) >> 8;
}

// Each channel of premultiplied `p` times `a` / 255, rounded like mul8: two channels at
// a time, in the two 16-bit halves of a word.
inline uint32_t scalePixel(uint32_t p, uint32_t a) {
    uint32_t rb = (p & 0x00FF00FFu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Premultiplied `source` over `destination`. No channel overflows: each is at most the
// source's alpha plus the rest.
inline uint32_t over(uint32_t source, uint32_t destination) {
    return source + scalePixel(destination, 255 - (source >> 24));
}

// Premultiplied `source[i]` over `destination[i]` for `count` pixels, exactly as over()
// does it, four pixels at a time with SSE2 (part of every x86-64 processor).
inline void overRow(uint32_t* destination, const uint32_t* source, int count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi16(255);
    // `channels` (two pixels, 16 bits a channel) times 255 - their alpha, rounded.
    auto scaleByInverseAlpha = [&](__m128i channels, __m128i pixels) {
        __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xFF), 0xFF);
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(channels, _mm_sub_epi16(full, alpha)), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF)
            continue;
        auto* out = reinterpret_cast<__m128i*>(destination + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(out, s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(out);
        const __m128i low =
            scaleByInverseAlpha(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
        const __m128i high =
            scaleByInverseAlpha(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
        _mm_storeu_si128(out, _mm_add_epi8(s, _mm_packus_epi16(low, high)));
    }
    for (; i < count; ++i)
        destination[i] = over(source[i], destination[i]);
}

} // namespace lumigui
