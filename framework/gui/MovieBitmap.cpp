#include "MovieBitmap.h"

#include <cmath>

namespace lumigui {

// Counts below one are raised to one, so subPixmaps - 1 is never negative.
CMovieBitmap::CMovieBitmap(const CRect& rect, IControlListener* listener, int32_t tag,
                           int32_t images, double heightOfOneImage, CBitmap* background,
                           const CPoint& off)
    : CControl(rect, listener, tag, background), subPixmaps(std::max(images, 1)),
      imageHeight(heightOfOneImage), offset(off) {}

// With 5 images, a normalized value of 0.6 gives 2.4, which rounds to image 2. The clamp keeps
// stray values within 0 to 4, and a single image always gives 0.
int32_t CMovieBitmap::currentImage() const {
    const double position = double(getValueNormalized()) * (subPixmaps - 1);
    return std::clamp(static_cast<int32_t>(std::lround(position)), 0, subPixmaps - 1);
}

// Image k starts k image heights below offset.
void CMovieBitmap::draw(CDrawContext* context) {
    if (CBitmap* bitmap = getBackground())
        context->drawBitmap(*bitmap, size,
                            CPoint(offset.x, offset.y + currentImage() * imageHeight));
    setDirty(false);
}

} // namespace lumigui
