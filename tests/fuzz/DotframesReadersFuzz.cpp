// dotframes' readers through the file as it comes: PNG, GIF, JPEG, BMP, WebP, TIFF
// and videos, told apart by their bytes as the program does. A refused file names
// itself and a reason; every frame handed on has a size within the picture limit,
// the pixels that size needs, alpha never below the luminance it scales, and a time
// that never goes back. The readers take paths, so each input is a small file, read
// once as the file and once through a pipe (where a video is read as it streams and
// a picture is refused).

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FrameSource.h"
#include "FuzzSupport.h"

using namespace dotframes;

namespace {

// Far more frames than a seed holds; a hostile file claiming more stops here.
constexpr int kMostFrames = 64;

const std::filesystem::path& inputPath() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("fuzz-dotframes-" + std::to_string(getpid()) + ".input");
    return path;
}

// Every frame of the input at `path`, each checked.
void readAll(const std::filesystem::path& path) {
    std::string error;
    auto source = openFrameSource({path}, 10, error);
    if (!source) {
        FUZZ_CHECK(error.find(path.string() + ": ") == 0);
        return;
    }
    TimedPicture frame;
    std::int64_t lastStart = -1;
    for (int i = 0; i < kMostFrames; ++i) {
        error.clear();
        const FrameSource::Step step = source->next(frame, error);
        if (step == FrameSource::Step::End)
            break;
        if (step == FrameSource::Step::Failed) {
            FUZZ_CHECK(error.find(path.string() + ": ") == 0);
            break;
        }
        const Picture& picture = frame.picture;
        FUZZ_CHECK(picture.width > 0 && picture.height > 0);
        FUZZ_CHECK(std::int64_t(picture.width) * picture.height <= kMaxPicturePixels);
        FUZZ_CHECK(picture.lumaAlpha.size() == std::size_t(picture.width) * picture.height * 2);
        for (std::size_t p = 0; p < picture.lumaAlpha.size(); p += 2)
            FUZZ_CHECK(picture.lumaAlpha[p] <= picture.lumaAlpha[p + 1]);
        FUZZ_CHECK(frame.startMicros >= 0 && frame.durationMicros >= 0);
        FUZZ_CHECK(frame.startMicros >= lastStart);
        lastStart = frame.startMicros;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::filesystem::path& path = inputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(bytes, 1, size, file);
    std::fclose(file);

    readAll(path);
    // The same bytes through a pipe, when they fit in one at once.
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0)
        return 0;
    if (fcntl(ends[1], F_SETPIPE_SZ, 1 << 20) >= int(size) &&
        write(ends[1], bytes, size) == ssize_t(size)) {
        close(ends[1]);
        readAll("/dev/fd/" + std::to_string(ends[0]));
    } else {
        close(ends[1]);
    }
    close(ends[0]);
    return 0;
}
