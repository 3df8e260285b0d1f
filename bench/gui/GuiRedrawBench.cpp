// Redraw cost of an editor-sized view tree off-screen: a full redraw, and the
// incremental redraw after 50 dot cells changed visibility (one display frame's work).

#include "Frame.h"
#include "KickButton.h"
#include "MovieBitmap.h"
#include "OffscreenDriver.h"
#include "TextLabel.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <filesystem>
#include <unistd.h>

namespace lumigui {
namespace {

// Paints a whole ARGB32 image in one colour and saves it as a PNG; with stripes, only the even
// rows are painted as 1-pixel rectangles and the odd rows keep the transparent start of a new
// cairo image surface, so a 240-row image gets 120 painted rows.
void writePng(const std::string& path, int width, int height, double r, double g, double b,
              double a, bool stripes = false) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, r, g, b, a);
    if (stripes) {
        for (int y = 0; y < height; y += 2)
            cairo_rectangle(cr, 0, y, width, 1);
        cairo_fill(cr);
    } else {
        cairo_paint(cr);
    }
    // The drawing context is released before the surface is written out and then freed.
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

// An editor-like tree: backlight, display item with 256 dot cells, 256 editor dots,
// 16 glyph cells, labels and buttons, glass overlay and navigation strip.
struct EditorLikeTree {
    // `dotButtonsShown`: the 256 dot-editor buttons lie visibly over the dot cells (the
    // worst case) or are hidden, as an inactive screen's are.
    explicit EditorLikeTree(bool dotButtonsShown = true) {
        // mkdtemp overwrites the trailing XXXXXX in the string's own buffer, so the pattern itself
        // becomes the folder name; if it fails, the images go to /tmp instead.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumigui-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data()) ? pattern : "/tmp";
        writePng(folder + "/item.png", 448, 240, 0, 0, 0, 0.15, true);
        writePng(folder + "/dot.png", 28, 15, 0.05, 0.05, 0.05, 0.9);
        writePng(folder + "/edit.png", 24, 22, 0.05, 0.05, 0.05, 0.9);
        writePng(folder + "/charset.png", 25, 3360, 0, 0, 0, 0.8, true);
        writePng(folder + "/glass.png", 480, 288, 1, 1, 1, 0.07);
        writePng(folder + "/button.png", 160, 32, 0.2, 0.2, 0.2, 1);
        // Every image is written and the directory is set before any bitmap below is created from
        // a bare file name.
        setResourceDirectory(folder);

        frame = new CFrame(CRect(0, 0, 480, 288));
        // The driver is built on the frame, and the destructor resets it before the frame is
        // released.
        driver = std::make_unique<OffscreenDriver>(frame);
        auto* backlight = new CViewContainer(CRect(0, 0, 480, 288));
        backlight->setBackgroundColor(CColor{219, 113, 35, 255});
        frame->addView(backlight);

        // The display's 448x240 area matches the item, the grid and the editor-dot container
        // inside it.
        auto* display = new CViewContainer(CRect(16, 32, 464, 272));
        display->setTransparency(true);
        auto* item = new CViewContainer(CRect(0, 0, 448, 240));
        auto* itemBitmap = new CBitmap("item.png");
        item->setBackground(itemBitmap);
        itemBitmap->forget();
        item->setAlphaValue(0.637f);
        auto* grid = new CViewContainer(CRect(0, 0, 448, 240));
        grid->setTransparency(true);
        auto* dot = new CBitmap("dot.png");
        // Cells form 16 columns of 28 px and 16 rows of 15 px, filling 448x240 exactly; for
        // example, i = 17 is column 1, row 1, at (28,15)-(56,30).
        for (int i = 0; i < 256; ++i) {
            auto* cell = new CView(
                CRect((i % 16) * 28, (i / 16) * 15, (i % 16) * 28 + 28, (i / 16) * 15 + 15));
            cell->setBackground(dot);
            cell->setTransparency(true);
            // Only every third cell starts visible: 86 of the 256.
            cell->setVisible(i % 3 == 0);
            grid->addView(cell);
            // The cells are kept so that the incremental benchmark can toggle them without walking
            // the tree.
            cells.push_back(cell);
        }
        dot->forget();
        item->addView(grid);

        auto* editorDots = new CViewContainer(CRect(0, 0, 448, 240));
        editorDots->setTransparency(true);
        auto* editDot = new CBitmap("edit.png");
        // The editor dots are 24x11 on the same 16x16 layout, so together they cover 384x176, the
        // upper left of the grid.
        for (int i = 0; i < 256; ++i)
            editorDots->addView(new CKickButton(
                CRect((i % 16) * 24, (i / 16) * 11, (i % 16) * 24 + 24, (i / 16) * 11 + 11),
                nullptr, 0x3100 + i, editDot));
        editDot->forget();
        editorDots->setVisible(dotButtonsShown);
        item->addView(editorDots);

        auto* charset = new CBitmap("charset.png");
        for (int i = 0; i < 16; ++i) {
            // Glyphs are 25x35 at a 28 px pitch; 96 pictures of 35 px make up the 3360 px height
            // of the charset strip.
            auto* glyph = new CMovieBitmap(CRect(28 * i, 0, 28 * i + 25, 35), nullptr, 0x2400 + i,
                                           96, 35, charset);
            // The constant is about 1/95, so (i*7)%96 in 0..95 maps onto 0..1; for i = 3, 21/95
            // gives about 0.221.
            glyph->setValueNormalized(static_cast<float>((i * 7) % 96) * 0.010526316f);
            item->addView(glyph);
        }
        charset->forget();
        for (int i = 0; i < 40; ++i) {
            // Four columns 100 px apart and ten rows 18 px apart; i = 5 lands at
            // (110,58)-(200,74).
            auto* label = new CTextLabel(CRect(10 + (i % 4) * 100, 40 + (i / 4) * 18,
                                               100 + (i % 4) * 100, 56 + (i / 4) * 18),
                                         "Label text");
            label->setTransparency(true);
            label->setStyle(kNoFrame);
            item->addView(label);
        }
        // A wrapping multi-line label with a long text, so line layout is part of every redraw.
        auto* hex = new CMultiLineTextLabel(CRect(13, 169, 434, 226));
        hex->setLineLayout(CMultiLineTextLabel::LineLayout::wrap);
        hex->setTransparency(true);
        hex->setText("F0 41 10 45 12 10 00 00 48 65 6C 6C 6F 20 57 6F 72 6C 64 21 20 20 20 20 "
                     "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 3C F7");
        item->addView(hex);
        display->addView(item);
        frame->addView(display);

        // The glass covers the whole frame and is added after the display.
        auto* glass = new CView(CRect(0, 0, 480, 288));
        auto* glassBitmap = new CBitmap("glass.png");
        glass->setBackground(glassBitmap);
        glassBitmap->forget();
        glass->setTransparency(true);
        frame->addView(glass);

        // Three buttons 160 px wide span the strip's full 480 px.
        auto* strip = new CViewContainer(CRect(0, 0, 480, 16));
        strip->setTransparency(true);
        auto* button = new CBitmap("button.png");
        for (int i = 0; i < 3; ++i)
            strip->addView(
                new CKickButton(CRect(160 * i, 0, 160 * i + 160, 16), nullptr, 0x8001 + i, button));
        button->forget();
        frame->addView(strip);
        // One full render up front, so each benchmark starts from a drawn tree.
        driver->renderAll();
    }
    ~EditorLikeTree() {
        driver.reset();
        frame->forget();
        setResourceDirectory("");
        std::filesystem::remove_all(folder);
    }

    std::string folder;
    CFrame* frame = nullptr;
    std::unique_ptr<OffscreenDriver> driver;
    std::vector<CView*> cells;
};

// Counts the view itself plus, recursively, every descendant of a container; a leaf counts 1.
int countViews(const CView* view) {
    int n = 1;
    if (auto* c = dynamic_cast<const CViewContainer*>(view))
        for (int i = 0; i < c->getNbViews(); ++i)
            n += countViews(c->getView(i));
    return n;
}

void BM_FullRedraw(benchmark::State& state) {
    EditorLikeTree tree;
    for (auto _ : state) {
        // The whole frame is invalidated each time, so every iteration repaints every view.
        tree.frame->invalid();
        tree.driver->render();
    }
    state.counters["views"] = countViews(tree.frame);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

void BM_IncrementalRedraw50Cells(benchmark::State& state) {
    // range(0) comes from Arg(1) or Arg(0) below and decides whether the editor buttons are shown.
    EditorLikeTree tree(state.range(0) != 0);
    int round = 0;
    for (auto _ : state) {
        // 50 cells spread over the grid change visibility, as one display frame does.
        for (int k = 0; k < 50; ++k) {
            // The stride is 5, and round shifts the start: round 0 toggles cells 0, 5, …, 245, and
            // round 1 toggles 1, 6, …, 246, so the changed set drifts over the grid.
            CView* cell = tree.cells[static_cast<size_t>((k * 5 + round) % 256)];
            cell->setVisible(!cell->isVisible());
        }
        // Only the toggling and this idle pass fall inside the timed loop.
        tree.driver->idle();
        ++round;
    }
}
BENCHMARK(BM_IncrementalRedraw50Cells)
    ->ArgName("dotButtonsShown")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace lumigui

BENCHMARK_MAIN();
