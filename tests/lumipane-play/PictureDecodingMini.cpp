/*
 * Reads the same files using only zlib. readPng walks the PNG chunks and checks each CRC, keeps
 * the IHDR size and all IDAT data, inflates that data in one call, then undoes each row's filter.
 * decodeGif walks the GIF89a records with a bounds-checked Reader and carries each graphic control
 * block over to the next image descriptor; decompress expands each image's LZW data. Failure shows
 * as an empty Picture or as false, and decodeGif may leave the caller's GifFile partly filled.
 */
#include "PictureDecoding.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumipane::play {
namespace {

std::vector<uint8_t> readFile(const std::string& path) {
    // The path's bytes are taken as UTF-8 through char8_t. A file that cannot be opened gives an
    // empty vector, which both readers reject by its size.
    std::ifstream in(std::filesystem::path(std::u8string_view(
                         reinterpret_cast<const char8_t*>(path.data()), path.size())),
                     std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The PNG Paeth predictor picks whichever of left a, up b or upper-left c lies nearest to a + b −
// c, preferring a, then b, on ties. For example, a 10, b 20, c 15 gives p 15 with distances 5, 5
// and 0, so c is chosen.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

} // namespace

// 8-bit RGB, not interlaced, any of the five row filters.
Picture readPng(const std::string& path) {
    const std::vector<uint8_t> file = readFile(path);
    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Picture picture;
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin()))
        return picture;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> compressed;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so it takes 12
    // bytes beyond its data. The length test subtracts rather than adds, so a huge length cannot
    // overflow the offset.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = big32(&file[at]);
        if (length > file.size() - at - 12)
            return picture;
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const uint8_t* data = &file[at + 8];
        // The CRC covers the type and the data but not the length; crc32(0, nullptr, 0) gives
        // zlib's starting value.
        if (crc32(crc32(0, nullptr, 0), &file[at + 4], length + 4) != big32(data + length))
            return picture;
        if (type == "IHDR") {
            // IHDR byte 8 is the bit depth, byte 9 the colour type (2 is RGB) and byte 12 the
            // interlace method. Anything other than 8-bit, non-interlaced RGB is refused.
            if (length != 13 || data[8] != 8 || data[9] != 2 || data[12] != 0)
                return picture;
            width = big32(data);
            height = big32(data + 4);
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), data, data + length);
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    // Each inflated row is one filter byte followed by width × 3 sample bytes, so uncompress must
    // fill exactly (stride + 1) × height bytes. For example, a 2 × 1 image needs 7 bytes.
    const size_t stride = size_t(width) * 3;
    std::vector<uint8_t> raw((stride + 1) * height);
    uLongf rawSize = uLongf(raw.size());
    if (width == 0 || height == 0 ||
        uncompress(raw.data(), &rawSize, compressed.data(), uLong(compressed.size())) != Z_OK ||
        rawSize != raw.size())
        return picture;
    std::vector<uint8_t> rows(stride * height);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* in = &raw[y * (stride + 1) + 1];
        uint8_t* row = &rows[y * stride];
        const uint8_t* up = y > 0 ? &rows[(y - 1) * stride] : nullptr;
        for (size_t x = 0; x < stride; ++x) {
            // a, b and c are the same channel one pixel to the left (three bytes back), directly
            // above, and above-left. Each is zero outside the image, as PNG defines, and filter 3
            // halves with integer division.
            const int a = x >= 3 ? row[x - 3] : 0;
            const int b = up ? up[x] : 0;
            const int c = up && x >= 3 ? up[x - 3] : 0;
            int predicted = 0;
            switch (filter) {
            case 0:
                predicted = 0;
                break;
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = paeth(a, b, c);
                break;
            default:
                return picture;
            }
            // The narrowing to uint8_t wraps modulo 256, which is the arithmetic the PNG filters
            // use.
            row[x] = uint8_t(in[x] + predicted);
        }
    }
    picture.width = int(width);
    picture.height = int(height);
    for (size_t i = 0; i < rows.size(); i += 3)
        picture.rgb.push_back(uint32_t(rows[i]) << 16 | uint32_t(rows[i + 1]) << 8 | rows[i + 2]);
    return picture;
}

namespace {

// The bytes of a GIF, read with bounds checks.
struct Reader {
    // A reference, so the byte vector must outlive the Reader.
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool ok = true;
    // Past the end, byte() clears ok and returns 0, so callers can make a run of reads and test ok
    // once afterwards.
    int byte() {
        if (at >= bytes.size()) {
            ok = false;
            return 0;
        }
        return bytes[at++];
    }
    int word() {
        // The low byte is read in its own statement because the order in which two calls in one
        // expression run is unspecified. The word is little-endian.
        const int low = byte();
        return low | byte() << 8;
    }
    // The data sub-blocks up to their terminator, joined.
    std::vector<uint8_t> subBlocks() {
        std::vector<uint8_t> data;
        // Each sub-block is a length byte followed by that many bytes; a zero length ends the
        // chain, and so does running out of input.
        for (int length = byte(); ok && length > 0; length = byte())
            for (int i = 0; i < length; ++i)
                data.push_back(uint8_t(byte()));
        return data;
    }
};

// LZW as GIF has it: codes LSB first, one bit wider once the next free code needs
// it (up to 12 bits), clear and end codes after the palette's indices.
bool decompress(const std::vector<uint8_t>& data, int minBits, size_t pixels,
                std::vector<uint8_t>& out) {
    // Minimum code sizes outside 2..8 are refused.
    if (minBits < 2 || minBits > 8)
        return false;
    // For minBits 2, clear is 4 and end is 5, the first free code is 6, and codes start 3 bits
    // wide.
    const int clear = 1 << minBits;
    const int end = clear + 1;
    // Each table entry is its prefix code plus one suffix byte. first holds the first byte of the
    // entry's whole string, which the code == next case needs.
    std::vector<int> prefix(4096, -1);
    std::vector<uint8_t> suffix(4096), first(4096);
    for (int i = 0; i < clear; ++i) {
        suffix[size_t(i)] = uint8_t(i);
        first[size_t(i)] = uint8_t(i);
    }
    int bits = minBits + 1;
    int next = clear + 2;
    int previous = -1;
    size_t bitAt = 0;
    std::vector<uint8_t> stack;
    out.clear();
    for (;;) {
        // Running out of data before an end code is a failure.
        if (bitAt + size_t(bits) > data.size() * 8)
            return false; // no end code
        int code = 0;
        // Codes are packed LSB first: bit i of the code is bit bitAt % 8 of byte bitAt / 8.
        for (int i = 0; i < bits; ++i, ++bitAt)
            code |= (data[bitAt / 8] >> (bitAt % 8) & 1) << i;
        if (code == clear) {
            bits = minBits + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        // The first code after a clear must be a literal index; it is written out directly and
        // adds no table entry.
        if (previous < 0) {
            if (code >= clear)
                return false;
            out.push_back(uint8_t(code));
            previous = code;
            continue;
        }
        // A code may be at most next. Code == next means the previous string plus its own first
        // byte. Once the table holds 4096 entries, next is no longer a valid code.
        if (code > next || (code == next && next >= 4096))
            return false;
        // The new entry's last byte is the first byte of the current code's string; for code ==
        // next, that string starts like the previous code's.
        const uint8_t head = code < next ? first[size_t(code)] : first[size_t(previous)];
        // Once the table is full it stays 12 bits wide and adds nothing until a clear. The width
        // grows when next reaches 1 << bits: at 3 bits, adding entry 7 makes next 8 and the width
        // 4.
        if (next < 4096) {
            prefix[size_t(next)] = previous;
            suffix[size_t(next)] = head;
            first[size_t(next)] = first[size_t(previous)];
            ++next;
            if (next == 1 << bits && bits < 12)
                ++bits;
        }
        // The prefix chain runs from the code back to a root whose prefix is -1, collecting bytes
        // last first; they are reversed into out. For code == next, the entry added just above
        // makes the chain complete.
        stack.clear();
        for (int c = code; c >= 0; c = prefix[size_t(c)])
            stack.push_back(suffix[size_t(c)]);
        out.insert(out.end(), stack.rbegin(), stack.rend());
        previous = code;
    }
    // The decoded count must equal width × height exactly, with nothing extra and nothing short.
    return out.size() == pixels;
}

} // namespace

bool decodeGif(const std::string& path, GifFile& gif) {
    const std::vector<uint8_t> bytes = readFile(path);
    Reader in{bytes};
    // Only GIF89a is accepted. The 13 bytes are the 6-byte signature plus the 7-byte logical
    // screen descriptor.
    if (bytes.size() < 13 || std::string(bytes.begin(), bytes.begin() + 6) != "GIF89a")
        return false;
    in.at = 6;
    gif = GifFile{};
    gif.width = in.word();
    gif.height = in.word();
    const int flags = in.byte();
    gif.background = in.byte();
    in.byte(); // aspect
    const auto readPalette = [&](int sizeBits) {
        std::vector<uint32_t> colors;
        // A palette's size field n gives 2 << n entries: 0 gives 2 and 7 gives 256.
        for (int i = 0; i < 2 << sizeBits; ++i) {
            const int r = in.byte(), g = in.byte(), b = in.byte();
            colors.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
        }
        return colors;
    };
    if (flags & 0x80)
        gif.palette = readPalette(flags & 7);
    // control holds the latest graphic control values. Each image descriptor copies them and then
    // resets them, so one image's delay or transparency never reaches the next image.
    GifImage control;
    while (in.ok) {
        const int record = in.byte();
        // The trailer ends the file; the file counts as read only if no earlier read ran past the
        // end.
        if (record == 0x3B)
            return in.ok;
        if (record == 0x21) {
            const int label = in.byte();
            std::vector<uint8_t> data = in.subBlocks();
            // A graphic control extension with 4 data bytes carries packed flags (disposal in bits
            // 2–4, transparency in bit 0), a little-endian delay in hundredths of a second, and
            // the transparent index. Every other extension is read and dropped.
            if (label == 0xF9 && data.size() == 4) {
                control.disposal = data[0] >> 2 & 7;
                control.delayCs = data[1] | data[2] << 8;
                control.transparent = (data[0] & 1) ? data[3] : -1;
            }
        } else if (record == 0x2C) {
            GifImage image = control;
            control = GifImage{};
            image.left = in.word();
            image.top = in.word();
            image.width = in.word();
            image.height = in.word();
            const int imageFlags = in.byte();
            if (imageFlags & 0x40)
                return false; // interlaced: never written by the player
            image.localPalette = (imageFlags & 0x80) != 0;
            if (image.localPalette)
                image.palette = readPalette(imageFlags & 7);
            const int minBits = in.byte();
            const std::vector<uint8_t> data = in.subBlocks();
            if (!in.ok || !decompress(data, minBits, size_t(image.width) * size_t(image.height),
                                      image.indices))
                return false;
            gif.images.push_back(std::move(image));
        } else {
            // Any other record byte makes the file malformed.
            return false;
        }
    }
    // Running out of bytes without reaching a trailer fails.
    return false;
}

} // namespace lumipane::play
