#include "FontDesc.h"
#include "Gdiplus.h"
#include "GdiplusResources.h"
#include "TextMeasureKey.h"

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace lumigui {
namespace {

int gdiplusStyle(const CFontDesc& font) {
    int style = Gdiplus::FontStyleRegular;
    if (font.getStyle() & kBoldFace)
        style |= Gdiplus::FontStyleBold;
    if (font.getStyle() & kItalicFace)
        style |= Gdiplus::FontStyleItalic;
    return style;
}

std::unique_ptr<Gdiplus::FontFamily> usable(std::unique_ptr<Gdiplus::FontFamily> family) {
    if (family && family->GetLastStatus() == Gdiplus::Ok && family->IsAvailable())
        return family;
    return nullptr;
}

// The named family, else the system's generic sans-serif one, else any installed family:
// a system may lack both the named face and the generic one (GDI+ then gives no generic
// family at all). Null only when no font is installed, and then no text is drawn.
std::unique_ptr<Gdiplus::FontFamily> availableFamily(const std::string& name) {
    if (auto named = usable(std::make_unique<Gdiplus::FontFamily>(widen(name).c_str())))
        return named;
    if (const Gdiplus::FontFamily* generic = Gdiplus::FontFamily::GenericSansSerif())
        if (auto copy = usable(std::unique_ptr<Gdiplus::FontFamily>(generic->Clone())))
            return copy;
    Gdiplus::InstalledFontCollection installed;
    const INT count = installed.GetFamilyCount();
    if (count <= 0)
        return nullptr;
    std::vector<Gdiplus::FontFamily> families(static_cast<size_t>(count));
    INT found = 0;
    if (installed.GetFamilies(count, families.data(), &found) != Gdiplus::Ok)
        return nullptr;
    for (INT i = 0; i < found; ++i) {
        WCHAR face[LF_FACESIZE] = {};
        if (families[size_t(i)].GetFamilyName(face) != Gdiplus::Ok)
            continue;
        if (auto any = usable(std::make_unique<Gdiplus::FontFamily>(face)))
            return any;
    }
    return nullptr;
}

} // namespace

// Families live for the whole process: there are few of them and views share them. Like
// every GDI+ object kept here they are never deleted: a plug-in's statics end while its
// module unloads, when calling GDI+ is not safe.
const Gdiplus::FontFamily* fontFamily(const CFontDesc& font) {
    static auto* cache = new std::map<std::string, std::unique_ptr<Gdiplus::FontFamily>>;
    if (!gdiplusReady())
        return nullptr;
    auto [slot, added] = cache->try_emplace(font.getName());
    if (added)
        slot->second = availableFamily(font.getName());
    return slot->second.get();
}

namespace {

const Gdiplus::FontFamily* family(const CFontDesc& font) {
    return fontFamily(font);
}

// Text is laid out without GDI+'s padding, and trailing spaces count, as they do for the
// caret of a text being typed.
const Gdiplus::StringFormat* layoutFormat() {
    static Gdiplus::StringFormat* format = [] {
        Gdiplus::StringFormat* f = Gdiplus::StringFormat::GenericTypographic()->Clone();
        f->SetFormatFlags(f->GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces |
                          Gdiplus::StringFormatFlagsNoWrap);
        return f;
    }();
    return format;
}

// Grey-scale anti-aliasing, without hinting, for measuring and drawing alike.
constexpr Gdiplus::TextRenderingHint kTextRendering = Gdiplus::TextRenderingHintAntiAlias;

Gdiplus::Graphics* measuringGraphics() {
    static Gdiplus::Bitmap* pixel = new Gdiplus::Bitmap(1, 1, PixelFormat32bppPARGB);
    static Gdiplus::Graphics* graphics = [] {
        auto* g = new Gdiplus::Graphics(pixel);
        g->SetTextRenderingHint(kTextRendering);
        g->SetPageUnit(Gdiplus::UnitPixel);
        return g;
    }();
    return graphics;
}

constexpr size_t kMeasureCacheSize = 1024;

} // namespace

FontMetrics fontMetrics(const CFontDesc& font) {
    static std::map<std::tuple<std::string, int32_t, double>, FontMetrics> cache;
    const auto key = std::make_tuple(font.getName(), font.getStyle(), font.getSize());
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    const Gdiplus::FontFamily* f = family(font);
    if (!f)
        return {};
    const int style = gdiplusStyle(font);
    const double em = f->GetEmHeight(style);
    if (!(em > 0))
        return {};
    const double size = font.getSize();
    const FontMetrics metrics{size * f->GetCellAscent(style) / em,
                              size * f->GetCellDescent(style) / em,
                              size * f->GetLineSpacing(style) / em};
    if (cache.size() >= kMeasureCacheSize)
        cache.clear();
    return cache.emplace(key, metrics).first->second;
}

double textWidth(const CFontDesc& font, std::string_view utf8) {
    if (utf8.empty() || !(font.getSize() > 0))
        return 0;
    static std::unordered_map<std::string, double> cache;
    std::string key = textMeasureKey(font, utf8);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    const Gdiplus::FontFamily* f = family(font);
    if (!f)
        return 0;
    const Gdiplus::Font gdiFont(f, static_cast<Gdiplus::REAL>(font.getSize()), gdiplusStyle(font),
                                Gdiplus::UnitPixel);
    const std::wstring text = widen(utf8);
    Gdiplus::RectF bounds;
    double width = 0;
    if (measuringGraphics()->MeasureString(text.c_str(), static_cast<INT>(text.size()), &gdiFont,
                                           Gdiplus::PointF(0, 0), layoutFormat(),
                                           &bounds) == Gdiplus::Ok)
        width = bounds.Width;
    if (cache.size() >= kMeasureCacheSize)
        cache.clear();
    cache.emplace(std::move(key), width);
    return width;
}

std::string resolvedFamily(const CFontDesc& font) {
    const Gdiplus::FontFamily* f = family(font);
    if (!f)
        return {};
    WCHAR name[LF_FACESIZE] = {};
    if (f->GetFamilyName(name) != Gdiplus::Ok)
        return {};
    return narrow(name);
}

namespace {

std::shared_ptr<const TextMask> makeTextMask(const CFontDesc& font, std::string_view utf8,
                                             double fractionX, double fractionY) {
    const Gdiplus::FontFamily* f = family(font);
    if (!f || !(font.getSize() > 0))
        return nullptr;
    auto mask = std::make_shared<TextMask>();
    const FontMetrics metrics = fontMetrics(font);
    const double advance = textWidth(font, utf8);
    // Glyphs may reach past their advance (italics, overhangs) and anti-aliasing spreads
    // a little: the margins keep every touched pixel inside.
    const double margin = 2 + std::ceil(font.getSize() / 4);
    const double ascent = std::ceil(metrics.ascent);
    const double width = std::ceil(advance) + 2 * margin;
    const double height = ascent + std::ceil(metrics.descent) + 2 * margin;
    // A huge text (a giant font, an endless line) is drawn by nobody rather than through
    // a mask of all of it.
    constexpr double kMaxMaskPixels = 1 << 22;
    if (!(width * height <= kMaxMaskPixels))
        return nullptr;
    mask->left = static_cast<int>(-margin);
    mask->top = static_cast<int>(-(margin + ascent));
    mask->width = static_cast<int>(width);
    mask->height = static_cast<int>(height);

    Gdiplus::Bitmap canvas(mask->width, mask->height, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics g(&canvas);
        g.SetPageUnit(Gdiplus::UnitPixel);
        g.SetTextRenderingHint(kTextRendering);
        g.Clear(Gdiplus::Color(0, 0, 0, 0));
        const Gdiplus::Font gdiFont(f, static_cast<Gdiplus::REAL>(font.getSize()),
                                    gdiplusStyle(font), Gdiplus::UnitPixel);
        const Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
        const std::wstring text = widen(utf8);
        // The layout box's top is the ascent above the baseline.
        const Gdiplus::PointF origin(
            static_cast<Gdiplus::REAL>(margin + fractionX),
            static_cast<Gdiplus::REAL>(margin + ascent + fractionY - metrics.ascent));
        if (g.DrawString(text.c_str(), static_cast<INT>(text.size()), &gdiFont, origin,
                         layoutFormat(), &white) != Gdiplus::Ok)
            return nullptr;
    }
    Gdiplus::Rect all(0, 0, mask->width, mask->height);
    Gdiplus::BitmapData data{};
    if (canvas.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) !=
        Gdiplus::Ok)
        return nullptr;
    bool ink = false;
    mask->coverage.resize(size_t(mask->width) * size_t(mask->height));
    for (int y = 0; y < mask->height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const unsigned char*>(data.Scan0) + ptrdiff_t(y) * data.Stride);
        for (int x = 0; x < mask->width; ++x) {
            const uint8_t a = static_cast<uint8_t>(row[x] >> 24);
            mask->coverage[size_t(y) * size_t(mask->width) + size_t(x)] = a;
            ink = ink || a != 0;
        }
    }
    canvas.UnlockBits(&data);
    if (!ink)
        mask->coverage.clear();
    return mask;
}

} // namespace

std::shared_ptr<const TextMask> textMask(const CFontDesc& font, std::string_view utf8,
                                         double fractionX, double fractionY) {
    // Bounded like the measurements; a cleared entry lives on while a caller holds it.
    static std::unordered_map<std::string, std::shared_ptr<const TextMask>> cache;
    std::string key = textMeasureKey(font, utf8);
    key.append(reinterpret_cast<const char*>(&fractionX), sizeof fractionX);
    key.append(reinterpret_cast<const char*>(&fractionY), sizeof fractionY);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    auto mask = makeTextMask(font, utf8, fractionX, fractionY);
    constexpr size_t kTextMaskCacheSize = 256;
    if (cache.size() >= kTextMaskCacheSize)
        cache.clear();
    cache.emplace(std::move(key), mask);
    return mask;
}

} // namespace lumigui
