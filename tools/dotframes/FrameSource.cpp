#include "FrameSource.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "Files.h"
#include "GifInput.h"
#include "PictureFormat.h"
#include "PngInput.h"
#ifdef _WIN32
#include "StillInput.h"
#include "VideoInput.h"
#endif

namespace dotframes {
namespace fs = std::filesystem;
namespace {

enum class InputKind { Png, Gif, Video, Folder, Other, Unreadable };

#ifdef _WIN32
// Until every system dispatches each format to its own reader, Windows reads all the
// still formats it decodes as it reads PNG frames, and refuses video.
PictureFormat formatOf(const fs::path& path) {
    std::uint8_t head[kFormatSniffBytes] = {};
    std::FILE* file = dotreel::openInput(path);
    if (file == nullptr)
        return PictureFormat::Unknown;
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return sniffPictureFormat(head, got);
}

bool readFrameFile(const fs::path& path, Picture& picture, std::string& reason) {
    const PictureFormat format = formatOf(path);
    return format == PictureFormat::Png ? readPngFile(path, picture, reason)
                                        : readStillFile(path, format, picture, reason);
}
#else
bool readFrameFile(const fs::path& path, Picture& picture, std::string& reason) {
    return readPngFile(path, picture, reason);
}
#endif

InputKind classify(const fs::path& path, std::string& reason) {
    std::error_code failure;
    if (fs::is_directory(path, failure))
        return InputKind::Folder;
    std::FILE* file = dotreel::openInput(path);
    if (file == nullptr) {
        reason = std::strerror(errno);
        return InputKind::Unreadable;
    }
    std::uint8_t head[kFormatSniffBytes] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    const PictureFormat format = sniffPictureFormat(head, got);
    switch (format) {
    case PictureFormat::Png:
        return InputKind::Png;
    case PictureFormat::Gif:
        return InputKind::Gif;
#ifdef _WIN32
    case PictureFormat::Video:
        return InputKind::Video;
    default:
        if (canReadStill(format))
            return InputKind::Png;
        break;
#else
    default:
        break;
#endif
    }
    reason = "not a PNG or GIF picture";
    return InputKind::Other;
}

std::int64_t frameStart(std::int64_t index, double framesPerSecond) {
    return std::llround(double(index) * 1e6 / framesPerSecond);
}

// PNG files, each named by a folder (empty for the paths as given) and a name.
class PngSequence : public FrameSource {
  public:
    PngSequence(fs::path folder, std::vector<std::string> files, double framesPerSecond)
        : folder(std::move(folder)), files(std::move(files)), framesPerSecond(framesPerSecond) {}

    Step next(TimedPicture& frame, std::string& error) override {
        if (index >= files.size())
            return Step::End;
        const fs::path path = folder / dotreel::pathFromUtf8(files[index]);
        std::string reason;
        if (!readFrameFile(path, frame.picture, reason)) {
            error = path.string() + ": " + reason;
            return Step::Failed;
        }
        frame.picture.changed.reset();
        frame.startMicros = frameStart(std::int64_t(index), framesPerSecond);
        frame.durationMicros =
            frameStart(std::int64_t(index) + 1, framesPerSecond) - frame.startMicros;
        ++index;
        return Step::Frame;
    }
    std::int64_t frameCountHint() const override { return std::int64_t(files.size()); }

  private:
    fs::path folder;
    std::vector<std::string> files;
    double framesPerSecond;
    std::size_t index = 0;
};

class GifSequence : public FrameSource {
  public:
    GifSequence(fs::path path, std::unique_ptr<GifReader> reader)
        : path(std::move(path)), reader(std::move(reader)) {}

    Step next(TimedPicture& frame, std::string& error) override {
        if (ended)
            return Step::End;
        std::int64_t delay = 0;
        std::string reason;
        switch (reader->next(frame.picture, delay, reason)) {
        case GifReader::Step::Frame:
            frame.startMicros = clock;
            frame.durationMicros = delay;
            clock += delay;
            return Step::Frame;
        case GifReader::Step::End:
            ended = true;
            return Step::End;
        case GifReader::Step::Failed:
            break;
        }
        error = path.string() + ": " + reason;
        return Step::Failed;
    }

  private:
    fs::path path;
    std::unique_ptr<GifReader> reader;
    std::int64_t clock = 0;
    bool ended = false;
};

// Where the last run of digits in a frame's name stem lies: [first, second).
std::pair<std::size_t, std::size_t> lastDigitRun(const std::string& stem) {
    std::size_t end = stem.size();
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(stem[end - 1])))
        --end;
    std::size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(stem[start - 1])))
        --start;
    return {start, end};
}

// The number in a frame's name: its last run of digits, or -1.
long long frameNumber(const std::string& stem) {
    const auto [start, end] = lastDigitRun(stem);
    if (start == end || end - start > 15)
        return -1;
    return std::stoll(stem.substr(start, end - start));
}

// A frame's file name with its number changed to `number`, as wide as it was.
std::string renumbered(const std::string& name, long long number) {
    const std::string extension = fs::path(name).extension().string();
    const std::string stem = name.substr(0, name.size() - extension.size());
    const auto [start, end] = lastDigitRun(stem);
    std::string digits = std::to_string(number);
    if (digits.size() < end - start)
        digits.insert(0, end - start - digits.size(), '0');
    return stem.substr(0, start) + digits + stem.substr(end) + extension;
}

bool isPngName(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".png";
}

} // namespace

bool listNumberedFrames(const fs::path& folder, std::vector<std::string>& names,
                        std::string& error) {
    std::vector<std::pair<long long, std::string>> numbered;
    std::error_code failure;
    fs::directory_iterator entries(folder, failure);
    if (failure) {
        error = folder.string() + ": " + failure.message();
        return false;
    }
    for (const fs::directory_entry& entry : entries) {
        if (!isPngName(entry.path()) || entry.is_directory(failure))
            continue;
        const long long number = frameNumber(entry.path().stem().string());
        if (number < 0) {
            error = entry.path().string() + ": a frame file needs a number in its name";
            return false;
        }
        numbered.emplace_back(number, entry.path().filename().string());
    }
    if (numbered.empty()) {
        error = folder.string() + ": no numbered PNG frames in the folder";
        return false;
    }
    std::sort(numbered.begin(), numbered.end());
    for (std::size_t i = 1; i < numbered.size(); ++i) {
        const auto& [before, beforePath] = numbered[i - 1];
        const auto& [number, path] = numbered[i];
        if (number == before) {
            error = folder.string() + ": frame " + std::to_string(number) + " twice (" +
                    beforePath + ", " + path + ")";
            return false;
        }
        if (number != before + 1) {
            const std::string first = renumbered(beforePath, before + 1);
            error = folder.string() + ": " +
                    (number - 1 > before + 1
                         ? first + " to " + renumbered(beforePath, number - 1) + " are missing"
                         : first + " is missing") +
                    " (a gap between " + beforePath + " and " + path + ")";
            return false;
        }
    }
    names.clear();
    names.reserve(numbered.size());
    for (auto& entry : numbered)
        names.push_back(std::move(entry.second));
    return true;
}

std::unique_ptr<FrameSource> openFrameSource(const std::vector<fs::path>& inputs,
                                             double framesPerSecond, std::string& error) {
    if (inputs.empty()) {
        error = "no input";
        return nullptr;
    }
    fs::path folder;
    std::vector<std::string> pngs;
    for (const fs::path& input : inputs) {
        std::string reason;
        const InputKind kind = classify(input, reason);
        switch (kind) {
        case InputKind::Png:
            pngs.push_back(input.string());
            break;
        case InputKind::Gif:
        case InputKind::Folder:
            if (inputs.size() > 1) {
                error = input.string() + ": " +
                        (kind == InputKind::Gif ? "an animated GIF" : "a folder of frames") +
                        " must be the only input";
                return nullptr;
            }
            break;
        case InputKind::Video:
#ifdef _WIN32
        {
            std::string reason;
            openVideoSource(input, reason);
            error = input.string() + ": " + reason;
            return nullptr;
        }
#endif
        case InputKind::Other:
        case InputKind::Unreadable:
            error = input.string() + ": " + reason;
            return nullptr;
        }
        if (kind == InputKind::Gif) {
            std::string openReason;
            auto reader = GifReader::open(input, openReason);
            if (!reader) {
                error = input.string() + ": " + openReason;
                return nullptr;
            }
            return std::make_unique<GifSequence>(input, std::move(reader));
        }
        if (kind == InputKind::Folder) {
            if (!listNumberedFrames(input, pngs, error))
                return nullptr;
            folder = input;
        }
    }
    return std::make_unique<PngSequence>(std::move(folder), std::move(pngs), framesPerSecond);
}

} // namespace dotframes
