#pragma once
// The editor's 0xFFRRGGBB picture at twice its size in yuv420p (BT.709, limited
// range): each editor pixel becomes four equal luma samples and one chroma sample,
// so no filtering is needed and pixels can be converted on their own. The video
// converts only the pixels that changed since its last picture; the rest of the
// planes still hold them.

#include <cstdint>

namespace lumipane::play {

struct YuvPlanes {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int yStride;
    int uStride;
    int vStride;
};

struct Yuv {
    uint8_t y, u, v;
};

Yuv yuvOf(uint32_t pixel);

// Converts editor rows [firstRow, endRow) of `pixels` (`width` per row) into
// `planes`, which hold 2 * width x 2 * height luma samples.
void writeDoubledRows(const uint32_t* pixels, int width, int firstRow, int endRow,
                      const YuvPlanes& planes);

// Converts the pixels of rows [firstRow, endRow) that differ from `shown`, the
// picture the planes hold, and copies them into `shown`.
void writeDoubledChanges(const uint32_t* pixels, uint32_t* shown, int width, int firstRow,
                         int endRow, const YuvPlanes& planes);

} // namespace lumipane::play
