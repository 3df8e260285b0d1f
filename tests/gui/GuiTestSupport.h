#pragma once
// Small fixtures for the toolkit tests: PNG files drawn on the fly and a listener that
// records every report.

#include "Bitmap.h"
#include "Control.h"
#include "OffscreenSurface.h"

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lumigui::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
            const auto candidate = base / ("lumigui-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error))
                path = candidate.generic_string();
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Writes a PNG whose pixel (x, y) is paint(x, y).
inline void writePng(const std::string& path, int width, int height,
                     const std::function<CColor(int, int)>& paint) {
    auto image = createOffscreenSurface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const CColor c = paint(x, y);
            auto pre = [&](uint8_t v) { return static_cast<uint32_t>((v * c.alpha + 127) / 255); };
            image->row(y)[x] =
                (uint32_t(c.alpha) << 24) | (pre(c.red) << 16) | (pre(c.green) << 8) | pre(c.blue);
        }
    image->savePng(path);
}

inline void writeSolidPng(const std::string& path, int width, int height, CColor color) {
    writePng(path, width, height, [color](int, int) { return color; });
}

struct Report {
    int32_t tag;
    float value;
    bool operator==(const Report&) const = default;
};

class RecordingListener : public IControlListener {
  public:
    void valueChanged(CControl* control) override {
        reports.push_back({control->getTag(), control->getValue()});
        if (onReport)
            onReport(control);
    }
    std::vector<Report> reports;
    std::function<void(CControl*)> onReport;
};

// Colours compared channel by channel within `tolerance` (Cairo rounds alpha blends).
inline bool near(const CColor& a, const CColor& b, int tolerance = 2) {
    auto close = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return close(a.red, b.red) && close(a.green, b.green) && close(a.blue, b.blue) &&
           close(a.alpha, b.alpha);
}

} // namespace lumigui::test

namespace lumigui {
inline std::ostream& operator<<(std::ostream& os, const CColor& c) {
    return os << "rgba(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", "
              << int(c.alpha) << ")";
}
namespace test {
inline std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << "{tag " << r.tag << ", value " << r.value << "}";
}
} // namespace test
} // namespace lumigui
