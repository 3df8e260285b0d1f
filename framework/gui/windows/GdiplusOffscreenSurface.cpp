/*
 * Keeps a surface's premultiplied ARGB pixels in a vector it owns, rows `width` words apart.
 * Drawing contexts draw straight into that vector, and savePng hands the same memory to GDI+ to
 * write a PNG. Each context holds a raw pointer into the vector, so the surface must outlive its
 * contexts.
 */
#include "Gdiplus.h"
#include "GdiplusDrawContext.h"
#include "OffscreenSurface.h"

#include <vector>

namespace lumigui {
namespace {

// The class id of GDI+'s PNG encoder.
bool pngEncoder(CLSID& id) {
    // The first call reports the encoder count and the total bytes, since the codec records and
    // their strings share one buffer.
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0)
        return false;
    std::vector<unsigned char> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
        if (encoders[i].MimeType && std::wstring_view(encoders[i].MimeType) == L"image/png") {
            id = encoders[i].Clsid;
            return true;
        }
    return false;
}

class GdiplusOffscreenSurface : public OffscreenSurface {
  public:
    GdiplusOffscreenSurface(int width, int height, double scale)
        : OffscreenSurface(width, height, scale), pixels(size_t(width) * size_t(height), 0) {}

    const uint32_t* row(int y) const override { return pixels.data() + ptrdiff_t(y) * width(); }
    uint32_t* row(int y) override { return pixels.data() + ptrdiff_t(y) * width(); }
    int stride() const override { return width(); }

    std::unique_ptr<CDrawContext> drawingContext() override {
        return std::make_unique<GdiplusDrawContext>(
            PixelTarget{pixels.data(), width(), height(), width()}, scale());
    }

    bool savePng(const std::string& path) const override {
        CLSID png{};
        if (width() <= 0 || height() <= 0 || !gdiplusReady() || !pngEncoder(png))
            return false;
        // The bitmap wraps the surface's pixels in place, with rows width * 4 bytes apart; saving
        // only reads them.
        Gdiplus::Bitmap image(width(), height(), width() * 4, PixelFormat32bppPARGB,
                              reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels.data())));
        return image.Save(widen(path).c_str(), &png, nullptr) == Gdiplus::Ok;
    }

  private:
    std::vector<uint32_t> pixels;
};

} // namespace

std::unique_ptr<OffscreenSurface> createOffscreenSurface(int width, int height, double scale) {
    // Beyond this the pixels would not fit in memory any system lends a window.
    constexpr long long kMaxPixels = 1LL << 28;
    // The product is taken in long long so that it cannot overflow int. For example, 20000 × 20000
    // = 400,000,000 exceeds 2^28 = 268,435,456, so the request yields an empty 0 × 0 surface
    // rather than failing.
    if (width <= 0 || height <= 0 || (long long)width * height > kMaxPixels)
        width = height = 0;
    return std::make_unique<GdiplusOffscreenSurface>(width, height, scale);
}

} // namespace lumigui
