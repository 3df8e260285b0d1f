// The format of an input told by its first bytes, whatever its name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PictureFormat.h"

namespace dotframes::test {
namespace {

// Each case pairs leading bytes with the format they must yield; near misses of real signatures,
// plain text and empty input must all give Unknown.
TEST(PictureFormats, AreToldByTheirFirstBytes) {
    struct Case {
        std::string bytes;
        PictureFormat format;
    };
    using P = PictureFormat;
    // Cases with embedded zero bytes pass an explicit length, because the pointer-only string
    // constructor stops at the first NUL; without a length, "GIF87a\x10\0" keeps seven bytes.
    const std::vector<Case> cases = {
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), P::Png},
        {"\x89PNG\r\n\x1a", P::Unknown}, // one byte short
        {"GIF87a\x10\0", P::Gif},
        {"GIF89a\x10\0", P::Gif},
        {"GIF90a\x10\0", P::Unknown},
        {"\xff\xd8\xff\xe0\0\x10JFIF", P::Jpeg},
        {"\xff\xd8\xfe", P::Unknown},
        {std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14), P::Bmp},
        {"BM six", P::Unknown}, // too short for a bitmap's header
        {std::string("RIFF\0\0\0\0WEBPVP8 ", 16), P::Webp},
        {std::string("RIFF\0\0\0\0AVI LIST", 16), P::Video},
        {std::string("RIFF\0\0\0\0WAVEfmt ", 16), P::Unknown},
        {std::string("II*\0\x08\0\0\0", 8), P::Tiff},
        {std::string("MM\0*\0\0\0\x08", 8), P::Tiff},
        {std::string("\0\0\0\x20"
                     "ftypisom\0\0\x02\0",
                     16),
         P::Video},
        {std::string("\0\0\0\x14"
                     "ftypqt  ",
                     12),
         P::Video},
        {"\x1a\x45\xdf\xa3\x9f\x42\x86\x81", P::Video},
        {std::string("\0\0\x01\xba\x44\0", 6), P::Video},
        {"hello, world\n", P::Unknown},
        {"", P::Unknown},
    };
    for (const Case& c : cases) {
        // The trace prints the case's bytes, so a failure shows which input it came from.
        SCOPED_TRACE(c.bytes);
        // Passing the string's own size lets embedded zeros through, and the empty case passes a
        // length of zero.
        EXPECT_EQ(sniffPictureFormat(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                     c.bytes.size()),
                  c.format);
    }
}

} // namespace
} // namespace dotframes::test
