// An incremental redraw must leave exactly the picture a full redraw of the same tree
// gives: every view crossing a recorded area repainted, clipped to the areas, and
// nothing outside them touched.

#include "Frame.h"
#include "GuiTestSupport.h"
#include "KickButton.h"
#include "MovieBitmap.h"
#include "OffscreenDriver.h"
#include "TextLabel.h"

#include <functional>
#include <gtest/gtest.h>

namespace lumigui {
namespace {

using test::writePng;

// The frame's size, and so the size of every picture compared.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Translucent, uneven images, so that a view painted twice or cut wrongly shows.
CColor gradient(int x, int y) {
    // The uint8_t casts wrap large values: x * 9 at x = 30 is 270, which gives 14. Alpha stays
    // between 90 and 209.
    return CColor{static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 13),
                  static_cast<uint8_t>((x + y) * 5), static_cast<uint8_t>(90 + (x * y) % 120)};
}

class IncrementalRedraw : public ::testing::Test {
  public:
    // The images are written before the resource directory and the frame are set up, so CBitmap
    // can load them by name. The full render gives every test its starting picture.
    void SetUp() override {
        writePng(folder.file("ground.png"), 150, 100, [](int x, int y) {
            return CColor{40, static_cast<uint8_t>(y * 2), static_cast<uint8_t>(x), 160};
        });
        writePng(folder.file("cell.png"), 13, 9, gradient);
        writePng(folder.file("button.png"), 11, 14, gradient);
        writePng(folder.file("glyphs.png"), 9, 40, gradient);
        writePng(folder.file("glass.png"), kWidth, kHeight, [](int x, int y) {
            // Alpha 40 on every third diagonal and 10 elsewhere, so glass over any area shows.
            return CColor{255, 255, 255, static_cast<uint8_t>((x + y) % 3 == 0 ? 40 : 10)};
        });
        setResourceDirectory(folder.path);
        frame = new CFrame(CRect(0, 0, kWidth, kHeight));
        driver = std::make_unique<OffscreenDriver>(frame);
        buildTree();
        driver->renderAll();
    }
    void TearDown() override {
        // The driver is released first, while the frame it was made with still exists.
        driver.reset();
        frame->forget();
        setResourceDirectory("");
    }

    void buildTree() {
        auto* backlight = new CViewContainer(CRect(0, 0, kWidth, kHeight));
        backlight->setBackgroundColor(CColor{200, 110, 30, 255});
        frame->addView(backlight);

        // A faded panel whose children stick out of it, so its edges clip them.
        panel = new CViewContainer(CRect(5, 8, 155, 108));
        auto* ground = new CBitmap("ground.png");
        panel->setBackground(ground);
        ground->forget();
        panel->setAlphaValue(0.7f);
        auto* cell = new CBitmap("cell.png");
        // 120 cells in 12 columns and 10 rows, 13 pixels apart across and 10 down. x starts at -4,
        // so the first column crosses the panel's left edge, and every fifth cell moves 0.5 to the
        // right. For i = 5, x = 5 * 13 - 4 + 0.5 = 61.5 and y = -3.
        for (int i = 0; i < 120; ++i) {
            // Some cells lie off the whole-pixel grid and some cross the panel's edge.
            const double x = (i % 12) * 13 - 4 + (i % 5 == 0 ? 0.5 : 0.0);
            const double y = (i / 12) * 10 - 3;
            auto* view = new CView(CRect(x, y, x + 13, y + 9));
            view->setBackground(cell);
            view->setTransparency(true);
            // Every third cell starts hidden, so toggling both shows and hides cells.
            view->setVisible(i % 3 != 0);
            panel->addView(view);
            cells.push_back(view);
        }
        cell->forget();
        auto* button = new CBitmap("button.png");
        for (int i = 0; i < 30; ++i) {
            const double x = (i % 10) * 15 + 2;
            const double y = (i / 10) * 30 + 5;
            // Thirty buttons tagged 0 to 29, with no listener.
            panel->addView(new CKickButton(CRect(x, y, x + 11, y + 7), nullptr, i, button));
        }
        button->forget();
        auto* glyphs = new CBitmap("glyphs.png");
        auto* glyph = new CMovieBitmap(CRect(60, 40, 69, 50), nullptr, 99, 4, 10, glyphs);
        glyph->setValue(0.7f);
        panel->addView(glyph);
        glyphs->forget();

        // A nested faded group with text that overflows its boxes.
        nested = new CViewContainer(CRect(20, 50, 140, 95));
        nested->setTransparency(true);
        nested->setAlphaValue(0.8f);
        label = new CTextLabel(CRect(0, 0, 70, 14), "A label much longer than its box");
        label->setTransparency(true);
        label->setStyle(kNoFrame | kShadowText);
        label->setShadowColor(CColor{0, 0, 0, 200});
        label->setFontColor(CColor{250, 250, 180, 255});
        nested->addView(label);
        auto* framed = new CTextLabel(CRect(75, 2, 118, 16), "Framed");
        framed->setBackColor(CColor{20, 60, 90, 180});
        framed->setHoriAlign(kRightText);
        nested->addView(framed);
        auto* wrapped = new CMultiLineTextLabel(CRect(2, 18, 110, 44));
        wrapped->setLineLayout(CMultiLineTextLabel::LineLayout::wrap);
        wrapped->setTransparency(true);
        wrapped->setText("F0 41 10 45 12 10 00 00 48 65 6C 6C 6F 20 57 6F 72 6C 64 F7");
        nested->addView(wrapped);
        panel->addView(nested);
        frame->addView(panel);

        // Glass covers the whole frame on top of everything, so every repainted area has
        // translucent glass over it and a wrong repaint underneath shows.
        auto* glass = new CView(CRect(0, 0, kWidth, kHeight));
        auto* glassBitmap = new CBitmap("glass.png");
        glass->setBackground(glassBitmap);
        glassBitmap->forget();
        glass->setTransparency(true);
        frame->addView(glass);
    }

    // Row by row, so index i is y * kWidth + x; firstDifference turns it back into coordinates.
    std::vector<CColor> picture() const {
        std::vector<CColor> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(driver->pixel(x, y));
        return pixels;
    }

    // The first pixel where `a` and `b` differ, as "x,y", or "" when they are the same.
    static std::string firstDifference(const std::vector<CColor>& a, const std::vector<CColor>& b) {
        // For example, i = 330 gives 330 % 160 = 10 and 330 / 160 = 2, reported as "10,2".
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (!(a[i] == b[i]))
                return std::to_string(i % kWidth) + "," + std::to_string(i / kWidth);
        // Lists of different lengths report "size".
        return a.size() == b.size() ? "" : "size";
    }

    test::TempFolder folder;
    CFrame* frame = nullptr;
    std::unique_ptr<OffscreenDriver> driver;
    std::vector<CView*> cells;
    CViewContainer* panel = nullptr;
    CViewContainer* nested = nullptr;
    CTextLabel* label = nullptr;
};

struct Change {
    const char* name;
    std::function<void(IncrementalRedraw&)> apply;
};

TEST_F(IncrementalRedraw, LeavesThePictureOfAFullRedraw) {
    const std::vector<Change> changes = {
        {"a few scattered cells",
         [](IncrementalRedraw& t) {
             for (size_t i : {1u, 17u, 40u, 77u, 118u})
                 t.cells[i]->setVisible(!t.cells[i]->isVisible());
         }},
        {"cells crossing the panel's edges and off the pixel grid",
         [](IncrementalRedraw& t) {
             for (size_t i : {0u, 5u, 11u, 60u, 108u, 119u})
                 t.cells[i]->setVisible(!t.cells[i]->isVisible());
         }},
        {"so many cells that the areas merge into one",
         [](IncrementalRedraw& t) {
             for (size_t i = 0; i < t.cells.size(); ++i)
                 t.cells[i]->setVisible(!t.cells[i]->isVisible());
         }},
        {"overlapping areas under translucent views",
         [](IncrementalRedraw& t) {
             t.frame->invalidRect(CRect(30, 30, 70, 70));
             t.frame->invalidRect(CRect(50, 50, 90, 90));
             t.frame->invalidRect(CRect(60, 20, 65, 100));
             t.cells[50]->setVisible(!t.cells[50]->isVisible());
         }},
        {"text and alpha of a nested group",
         [](IncrementalRedraw& t) {
             t.label->setText("Changed text, still too long");
             t.nested->setAlphaValue(0.55f);
             t.cells[3]->setVisible(!t.cells[3]->isVisible());
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const std::vector<CColor> before = picture();
        // The change is made after the before picture is taken. idle then redraws only the areas
        // recorded since, and invalid plus render draws the full picture to compare against.
        change.apply(*this);
        driver->idle();
        const std::vector<CColor> incremental = picture();
        frame->invalid();
        driver->render();
        const std::vector<CColor> full = picture();
        EXPECT_EQ(firstDifference(incremental, full), "")
            << "the incremental redraw differs from a full one at that pixel";
        // Without this, an incremental redraw that did nothing would match too.
        EXPECT_NE(firstDifference(before, full), "") << "the change shows";
    }
}

TEST_F(IncrementalRedraw, OneCellAtATimeMatchesAFullRedrawEveryTime) {
    // The editor's usual frame: a handful of cells flip, each a small separate area.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        for (int k = 0; k < 7; ++k) {
            // Index (k * 17 + round * 5) % 120: in round 0 this picks cells 0, 17, 34, 51, 68, 85
            // and 102.
            CView* cell = cells[static_cast<size_t>((k * 17 + round * 5) % cells.size())];
            cell->setVisible(!cell->isVisible());
        }
        driver->idle();
        const std::vector<CColor> incremental = picture();
        frame->invalid();
        driver->render();
        EXPECT_EQ(firstDifference(incremental, picture()), "");
    }
}

} // namespace
} // namespace lumigui
