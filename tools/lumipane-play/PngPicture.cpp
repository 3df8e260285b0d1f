/*
 * Builds a whole PNG image in memory, then writes it to disk. writePngPicture checks the arguments
 * and the target path, and encode lays down the signature, an IHDR chunk, the deflated scanlines
 * cut into IDAT chunks, and IEND. For each scanline, filterRow picks the PNG filter whose output
 * scores lowest. Scaling happens in two places: each source row is widened once by repeating every
 * pixel, and that row is then filtered and fed to zlib `scale` times. The finished bytes go
 * through PendingFile, and only commit completes the write.
 */
#include "PngPicture.h"

#include "PictureFile.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lumipane::play {
namespace {

// Size of the deflate output buffer; each time it fills, its contents become one IDAT chunk.
constexpr size_t kChunkBytes = 1 << 16; // IDAT chunk size

// PNG stores every integer big-endian, so 0x00000200 appends the bytes 00 00 02 00.
void put32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// A chunk: length, type, data, CRC of type and data.
void appendChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
    put32(out, uint32_t(size));
    // The CRC covers the type and the data but not the length, so the position of the type is kept
    // before it is appended.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    // crc32(0, Z_NULL, 0) gives zlib's starting value, and size + 4 spans the four type bytes plus
    // the data.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), &out[typeAt], uInt(size + 4));
    put32(out, uint32_t(crc));
}

// The row filtered each of the five ways, and the one whose bytes, taken as signed,
// sum smallest: the choice libpng makes, which lets the glass's gradients and the
// repeated rows of a scaled picture deflate to little.
const std::vector<uint8_t>& filterRow(const std::vector<uint8_t>& raw,
                                      const std::vector<uint8_t>& prior,
                                      std::vector<uint8_t> (&filtered)[5]) {
    const size_t n = raw.size();
    uint64_t sums[5] = {};
    for (size_t i = 0; i < n; ++i) {
        // Pixels are three bytes, so a is the same channel one pixel to the left, b the byte above
        // and c the byte above-left; off the left edge a and c count as zero.
        const int a = i >= 3 ? raw[i - 3] : 0;
        const int b = prior[i];
        const int c = i >= 3 ? prior[i - 3] : 0;
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        // Paeth picks whichever of a, b, c is nearest to a + b - c, preferring a and then b on
        // ties: a=10, b=20, c=15 gives p=15 and distances 5, 5, 0, so c.
        const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        // Candidates come in PNG filter order (None, Sub, Up, Average, Paeth), and the uint8_t
        // casts make each subtraction wrap modulo 256 as the format requires.
        const uint8_t values[5] = {raw[i], uint8_t(raw[i] - a), uint8_t(raw[i] - b),
                                   uint8_t(raw[i] - (a + b) / 2), uint8_t(raw[i] - paeth)};
        for (int f = 0; f < 5; ++f) {
            // Written at i + 1 because byte 0 of each candidate holds its filter type.
            filtered[f][i + 1] = values[f];
            // As a signed byte a residue of 255 scores 1 rather than 255, so small negative
            // differences count as small.
            sums[f] += uint64_t(std::abs(int(int8_t(values[f]))));
        }
    }
    // Ties keep the lower filter number, since only a strictly smaller sum replaces the best.
    int best = 0;
    for (int f = 1; f < 5; ++f)
        if (sums[f] < sums[best])
            best = f;
    // The result refers into `filtered`, which the next call overwrites, so it must be consumed
    // before the next row is filtered.
    return filtered[best];
}

// The whole file in memory: 8-bit RGB, rows filtered, fast compression.
bool encode(std::vector<uint8_t>& out, const std::vector<uint32_t>& pixels, int width, int height,
            int scale) {
    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.assign(signature, signature + sizeof signature);
    std::vector<uint8_t> header;
    put32(header, uint32_t(width * scale));
    put32(header, uint32_t(height * scale));
    header.insert(header.end(),
                  {8, 2, 0, 0, 0}); // depth 8, RGB, deflate, adaptive filters, no interlace
    appendChunk(out, "IHDR", header.data(), header.size());

    z_stream z{};
    // zlib level 3 on its 0..9 scale, set for speed over size.
    if (deflateInit(&z, 3) != Z_OK)
        return false;
    // prior starts as zeros, which is how PNG treats the row above the first one.
    const size_t stride = size_t(width) * size_t(scale) * 3;
    std::vector<uint8_t> raw(stride), prior(stride, 0);
    // One filtered candidate per row filter, each led by its type byte.
    std::vector<uint8_t> filtered[5];
    for (uint8_t type = 0; type < 5; ++type) {
        filtered[type].assign(stride + 1, 0);
        filtered[type][0] = type;
    }
    // Compressed data goes out in IDAT chunks of kChunkBytes, the last one shorter.
    std::vector<uint8_t> chunk(kChunkBytes);
    z.next_out = chunk.data();
    z.avail_out = uInt(chunk.size());
    bool ok = true;
    // With Z_NO_FLUSH this returns once deflate leaves output room, meaning it has taken all the
    // input. With Z_FINISH it returns only at Z_STREAM_END. Whenever the buffer fills, or at the
    // stream's end, the buffer goes out as an IDAT.
    auto pump = [&](int flush) {
        for (;;) {
            const int result = deflate(&z, flush);
            if (result == Z_STREAM_ERROR) {
                ok = false;
                return;
            }
            const bool full = z.avail_out == 0;
            if (full || (flush == Z_FINISH && result == Z_STREAM_END)) {
                appendChunk(out, "IDAT", chunk.data(), chunk.size() - z.avail_out);
                z.next_out = chunk.data();
                z.avail_out = uInt(chunk.size());
            }
            if (flush == Z_FINISH ? result == Z_STREAM_END : !full)
                return;
            if (result == Z_BUF_ERROR && !full) { // no progress possible
                ok = false;
                return;
            }
        }
    };
    for (int y = 0; y < height && ok; ++y) {
        uint8_t* to = raw.data();
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            // Horizontal scaling: each pixel's red, green and blue bytes are written `scale`
            // times, and the top byte is dropped.
            for (int k = 0; k < scale; ++k) {
                *to++ = uint8_t(p >> 16);
                *to++ = uint8_t(p >> 8);
                *to++ = uint8_t(p);
            }
        }
        // Vertical scaling: after the first copy prior equals raw, so the Up candidate of each
        // repeat is all zeros.
        for (int k = 0; k < scale && ok; ++k) {
            const std::vector<uint8_t>& best = filterRow(raw, prior, filtered);
            z.next_in = const_cast<uint8_t*>(best.data());
            z.avail_in = uInt(best.size());
            pump(Z_NO_FLUSH);
            // Updated only after filtering, because the next row's b and c must come from this
            // one.
            prior = raw;
        }
    }
    // Z_FINISH drains what deflate still holds and emits the last, shorter IDAT.
    if (ok)
        pump(Z_FINISH);
    // Runs on both paths so that zlib's state is freed even after a failure.
    deflateEnd(&z);
    appendChunk(out, "IEND", nullptr, 0);
    return ok;
}

} // namespace

bool writePngPicture(const std::string& path, const std::vector<uint32_t>& pixels, int width,
                     int height, int scale, bool replace, std::string& error) {
    // Bad dimensions, a scale below 1 or a pixel count that is not width × height are refused
    // before any file is touched.
    if (width <= 0 || height <= 0 || scale < 1 || pixels.size() != size_t(width) * size_t(height)) {
        error = "no picture to write";
        return false;
    }
    if (!replace && pathExists(path)) {
        error = "exists already (give --force to replace it)";
        return false;
    }
    // Encoding finishes before PendingFile is created, so an encoding failure leaves nothing on
    // disk.
    std::vector<uint8_t> bytes;
    if (!encode(bytes, pixels, width, height, scale)) {
        error = "the PNG could not be encoded";
        return false;
    }
    PendingFile file(path, error);
    if (!file.stream())
        return false;
    // Cleared so that a short write which sets no errno is reported as EIO, not as a stale earlier
    // error.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
        error = std::strerror(errno ? errno : EIO);
        return false;
    }
    return file.commit(replace, error);
}

} // namespace lumipane::play
