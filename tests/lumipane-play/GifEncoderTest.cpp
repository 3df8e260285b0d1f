// The GIF encoder read back with giflib's decoder: every index, the frame's
// rectangle, delay, transparency and disposal, its own palette (of any size, padded to
// a power of two, its LZW codes as narrow as it allows) and the loop block.

#include "GifEncoder.h"

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace lumipane::play {
namespace {

// The in-memory source for giflib; bytes is not owned and must outlive the decoder, and at is the
// read offset.
struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

// giflib's input callback copies at most wanted bytes from the Reader in UserData and returns the
// count. At the end of the file that count is short or zero, so nothing is read past it.
int readBytes(GifFileType* gif, GifByteType* to, int wanted) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    const size_t left = reader->bytes->size() - reader->at;
    const size_t count = std::min(left, size_t(wanted));
    std::memcpy(to, reader->bytes->data() + reader->at, count);
    reader->at += count;
    return int(count);
}

struct FrameCase {
    const char* what;
    int left, top, width, height, scale, delay, transparent;
    // transparent -1 means none, which the check below compares with giflib's TransparentColor.
    int colors; // the palette's size; indices drawn from 0..colors-1
    bool runs;  // long runs of one index, else noise
};

TEST(GifEncoder, DecodesToWhatWasEncoded) {
    // Noise fills the dictionary many times over (clears at 4096 codes, every code
    // width); runs grow long strings; a 1x1 frame is a single code.
    const FrameCase cases[] = {
        {"noise, whole", 0, 0, 120, 90, 1, 7, -1, 256, false},
        {"noise, doubled, offset", 10, 5, 50, 40, 2, 65535, 3, 256, false},
        {"few colours, tripled", 0, 0, 100, 100, 3, 0, 3, 4, false},
        {"runs", 2, 1, 118, 89, 1, 300, 0, 3, true},
        {"one pixel", 119, 89, 1, 1, 1, 1, 200, 256, false},
        {"one colour", 0, 0, 120, 90, 2, 5, -1, 1, false},
        {"two colours, noise", 3, 3, 60, 60, 1, 9, 1, 2, false},
        {"five colours", 0, 0, 120, 90, 1, 4, -1, 5, false},
        {"129 colours", 0, 0, 120, 90, 1, 4, 128, 129, false},
    };
    constexpr int kWidth = 120, kHeight = 90;
    // The palette is built from the index and the case's size, so the same lambda can rebuild it
    // to check the decoded map.
    const auto paletteOf = [](const FrameCase& c) {
        std::vector<uint32_t> palette;
        for (int i = 0; i < c.colors; ++i)
            palette.push_back(uint32_t(i * 0x010203 + c.colors * 0x0100) & 0xFFFFFF);
        return palette;
    };
    std::vector<uint8_t> file;
    // The logical screen is three times 120 × 90, so even scale-3 frames fit. Frame rectangles are
    // given unscaled; the encoder multiplies them by the scale, as the Left/Top checks below
    // expect.
    GifEncoder::appendHeader(file, kWidth * 3, kHeight * 3);
    GifEncoder encoder;
    std::mt19937 random(12345);
    std::vector<std::vector<uint8_t>> sources;
    for (const FrameCase& c : cases) {
        std::vector<uint8_t> indices(size_t(c.width) * size_t(c.height));
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = c.runs ? uint8_t((i / 500) % size_t(c.colors))
                                : uint8_t(random() % unsigned(c.colors));
        const std::vector<uint32_t> palette = paletteOf(c);
        encoder.appendFrame(file, c.left, c.top, c.width, c.height, indices.data(), c.width,
                            c.scale, c.delay, c.transparent, palette.data(), c.colors);
        sources.push_back(std::move(indices));
    }
    GifEncoder::appendTrailer(file);

    Reader reader{&file};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readBytes, &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_EQ(gif->SWidth, kWidth * 3);
    EXPECT_EQ(gif->SHeight, kHeight * 3);
    // A null screen colour map means no global palette was written.
    EXPECT_EQ(gif->SColorMap, nullptr); // each frame has its own
    ASSERT_EQ(gif->ImageCount, int(std::size(cases)));
    // The loop block comes before the first image: NETSCAPE2.0, count 0 (for ever).
    const SavedImage& first = gif->SavedImages[0];
    bool loops = false;
    // giflib attaches the extensions that come before an image to that image. The loop looks for
    // an 11-byte application name block followed by a 3-byte data block of 1 and then a
    // little-endian loop count of 0; e + 1 keeps each pair in range.
    for (int e = 0; e + 1 < first.ExtensionBlockCount; ++e) {
        const ExtensionBlock& name = first.ExtensionBlocks[e];
        const ExtensionBlock& data = first.ExtensionBlocks[e + 1];
        if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
            std::memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3)
            loops = data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
    }
    EXPECT_TRUE(loops);

    for (size_t f = 0; f < std::size(cases); ++f) {
        const FrameCase& c = cases[f];
        SCOPED_TRACE(c.what);
        const SavedImage& image = gif->SavedImages[f];
        const int s = c.scale;
        EXPECT_EQ(image.ImageDesc.Left, c.left * s);
        EXPECT_EQ(image.ImageDesc.Top, c.top * s);
        ASSERT_EQ(image.ImageDesc.Width, c.width * s);
        ASSERT_EQ(image.ImageDesc.Height, c.height * s);
        const ColorMapObject* map = image.ImageDesc.ColorMap;
        ASSERT_NE(map, nullptr);
        // The palette is padded to the smallest power of two at or above colors, with a minimum of
        // 2: 1 → 2, 5 → 8, 129 → 256. Entries past colors must read back as black.
        int padded = 2;
        while (padded < c.colors)
            padded *= 2;
        ASSERT_EQ(map->ColorCount, padded);
        const std::vector<uint32_t> palette = paletteOf(c);
        for (int i = 0; i < padded; ++i) {
            const GifColorType color = map->Colors[i];
            EXPECT_EQ(uint32_t(color.Red) << 16 | uint32_t(color.Green) << 8 | color.Blue,
                      i < c.colors ? palette[size_t(i)] : 0u)
                << "entry " << i;
        }
        GraphicsControlBlock control{};
        // Reads frame f's graphic control extension; the delay of 65535 exercises the full 16-bit
        // field.
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, int(f), &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, c.delay);
        EXPECT_EQ(control.TransparentColor, c.transparent);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        size_t wrong = 0;
        // Each source index must appear as an s × s block, so decoded pixel (x, y) comes from
        // source (x / s, y / s); at scale 3, (7, 4) comes from (2, 1).
        for (int y = 0; y < c.height * s; ++y)
            for (int x = 0; x < c.width * s; ++x)
                wrong += image.RasterBits[size_t(y) * size_t(c.width * s) + size_t(x)] !=
                         sources[f][size_t(y / s) * size_t(c.width) + size_t(x / s)];
        EXPECT_EQ(wrong, 0u);
    }
    // Frees the decoder; the Reader and file bytes stay owned by the test.
    DGifCloseFile(gif, &error);
}

} // namespace
} // namespace lumipane::play
