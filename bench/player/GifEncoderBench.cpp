// The GIF encoder alone on frames like the editor's: a dot matrix with shaded
// glass (many indices, short runs) and the frame around it, whole frames at scale
// 1 and 2. giflib encodes the same frames as the reference the player's own
// encoder replaced; both write the same bytes. x_mpixels is million pixels
// encoded per second.

#include "GifEncoder.h"

#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 288;
constexpr int kFrames = 40;

// Builds 40 frames of 480x288 palette indices that mimic the dot grid: a 28x15 cell layout with
// lit cells shifting per frame.
std::vector<std::vector<uint8_t>> editorLikeFrames() {
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < kFrames; ++f) {
        std::vector<uint8_t> indices(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // A cell is lit when (column + row + f) % 6 < 2; at x = 40, y = 5, f = 0 the cell
                // is (1,0), so it is lit, and the pixel is 10 + 45 % 7 = 13.
                const bool lit = (x / 28 + y / 15 + f) % 6 < 2;
                // The first 3 columns and first 2 rows of each cell are frame pixels with index
                // 255, giving the long runs between the short shaded ones.
                const bool frame = x % 28 < 3 || y % 15 < 2;
                indices[size_t(y) * kWidth + size_t(x)] =
                    frame ? 255 : uint8_t(lit ? 10 + (x + y) % 7 : 40 + (x * 3 + y) % 23);
            }
        frames.push_back(std::move(indices));
    }
    return frames;
}

void BM_OwnEncoder(benchmark::State& state) {
    const int scale = int(state.range(0));
    const auto frames = editorLikeFrames();
    lumipane::play::GifEncoder encoder;
    const std::vector<uint32_t> palette(256, 0x808080);
    std::vector<uint8_t> out;
    int64_t pixels = 0;
    for (auto _ : state)
        for (const auto& frame : frames) {
            // Clearing the output per frame keeps the buffer's size from growing, so only encoding
            // is measured.
            out.clear();
            encoder.appendFrame(out, 0, 0, kWidth, kHeight, frame.data(), kWidth, scale, 3, 255,
                                palette.data(), 256);
            benchmark::DoNotOptimize(out.data());
            // Counts scaled pixels: at scale 2 a frame is 960x576, that is 552,960 pixels.
            pixels += int64_t(kWidth) * kHeight * scale * scale;
        }
    state.counters["x_mpixels"] =
        benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

// Reports every byte as written, so giflib sees success while the output is thrown away.
int discard(GifFileType*, const GifByteType*, int length) {
    return length;
}

void BM_Giflib(benchmark::State& state) {
    const int scale = int(state.range(0));
    const auto frames = editorLikeFrames();
    int error = 0;
    GifFileType* gif = EGifOpen(nullptr, discard, &error);
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    // The logical screen is scaled like the images written into it.
    EGifPutScreenDesc(gif, kWidth * scale, kHeight * scale, 8, 0, map);
    GifFreeMapObject(map);
    std::vector<uint8_t> line(size_t(kWidth) * size_t(scale));
    int64_t pixels = 0;
    for (auto _ : state)
        for (const auto& frame : frames) {
            EGifPutImageDesc(gif, 0, 0, kWidth * scale, kHeight * scale, false, nullptr);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x)
                    for (int k = 0; k < scale; ++k)
                        line[size_t(x * scale + k)] = frame[size_t(y) * kWidth + size_t(x)];
                for (int k = 0; k < scale; ++k)
                    EGifPutLine(gif, line.data(), kWidth * scale);
            }
            pixels += int64_t(kWidth) * kHeight * scale * scale;
        }
    // The file is closed only after timing, so its trailer is not counted.
    EGifCloseFile(gif, &error);
    state.counters["x_mpixels"] =
        benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_OwnEncoder)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Giflib)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
