/*
 * Classifies each input by its first bytes and builds a frame source for it. One or more stills,
 * or a folder of numbered PNGs, become a PictureSequence. A GIF becomes a GifSequence over a
 * GifReader. A video becomes a video source opened on the file that was already read.
 * openFrameSource wraps the result in a RangeCut when a time range is asked for, and always for a
 * video. Every source hands out frames one at a time through next, with times in microseconds.
 */
#include "FrameSource.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "Files.h"
#include "GifInput.h"
#include "PictureFormat.h"
#include "PngInput.h"
#include "StillInput.h"
#include "VideoInput.h"

namespace dotframes {
namespace fs = std::filesystem;
namespace {

enum class InputKind { Still, Gif, Video, Folder, Other, Unreadable };

std::string unknownFormatReason() {
    // Only the still formats this build can decode are named, so the message lists exactly what
    // would have been accepted.
    std::string reason = "not a PNG or GIF picture, nor a ";
    for (const PictureFormat format :
         {PictureFormat::Jpeg, PictureFormat::Bmp, PictureFormat::Webp, PictureFormat::Tiff})
        if (canReadStill(format))
            reason += std::string(pictureFormatName(format)) + ", ";
    return reason + "or video file";
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// What an input is, told by its first bytes. A video is then read through the same
// open file, so what was checked is what is read, even from a pipe; the pictures are
// opened again in their turn (thousands of them cannot all stay open), which a pipe,
// its start already read, cannot be.
struct Classified {
    InputKind kind = InputKind::Other;
    PictureFormat format = PictureFormat::Unknown;
    std::string reason;
    OpenFile video;
    // The sniffed bytes are handed to the video reader together with the file, whose position is
    // already past them.
    std::uint8_t head[kFormatSniffBytes] = {};
    std::size_t headSize = 0;
};

Classified classify(const fs::path& path) {
    Classified input;
    std::error_code failure;
    // A folder is recognised before any open. If the check itself fails, the path goes on to the
    // open below, which reports why.
    if (fs::is_directory(path, failure)) {
        input.kind = InputKind::Folder;
        return input;
    }
    OpenFile file(dotreel::openInput(path));
    if (file == nullptr) {
        input.reason = std::strerror(errno);
        input.kind = InputKind::Unreadable;
        return input;
    }
    // A short read, as from a tiny file, leaves headSize below the buffer size, and the sniffer
    // sees only the bytes read.
    input.headSize = std::fread(input.head, 1, sizeof input.head, file.get());
    input.format = sniffPictureFormat(input.head, input.headSize);
    switch (input.format) {
    case PictureFormat::Png:
        input.kind = InputKind::Still;
        break;
    case PictureFormat::Gif:
        input.kind = InputKind::Gif;
        break;
    case PictureFormat::Video:
        input.kind = InputKind::Video;
        // Only a video keeps the open file. For every other kind the file is closed when this
        // function returns.
        input.video = std::move(file);
        return input;
    case PictureFormat::Unknown:
        input.reason = unknownFormatReason();
        return input;
    // Any other sniffed format is accepted as a still only if this build can read it.
    default:
        if (canReadStill(input.format)) {
            input.kind = InputKind::Still;
            break;
        }
        input.reason = std::string("a ") + pictureFormatName(input.format) +
                       " picture, which this build cannot read";
        return input;
    }
    // Stills are opened again later by path. A pipe or device, whose first bytes are already
    // consumed, cannot be reread, so it is turned into a refusal.
    if (!fs::is_regular_file(path, failure)) {
        input.reason = std::string("a ") + pictureFormatName(input.format) +
                       " picture in a pipe or device, whose start is read once: save it to a "
                       "file and give that";
        input.kind = InputKind::Other;
    }
    return input;
}

std::int64_t frameStart(std::int64_t index, double framesPerSecond) {
    // Boundaries are rounded one by one rather than by adding a rounded length, so errors do not
    // pile up. For example, at 30 frames a second index 2 starts at 66667 µs.
    return std::llround(double(index) * 1e6 / framesPerSecond);
}

// Still pictures, each named by a folder (empty for the paths as given) and a name,
// with its format (none for a folder's PNGs).
class PictureSequence : public FrameSource {
  public:
    PictureSequence(fs::path folder, std::vector<std::string> files,
                    std::vector<PictureFormat> formats, double framesPerSecond)
        : folder(std::move(folder)), files(std::move(files)), formats(std::move(formats)),
          framesPerSecond(framesPerSecond) {}

    Step next(TimedPicture& frame, std::string& error) override {
        if (index >= files.size())
            return Step::End;
        // For inputs given directly the folder is empty, so the name is the full path as given.
        const fs::path path = folder / dotreel::pathFromUtf8(files[index]);
        // A folder's frames carry no formats, so an index past the list means PNG.
        const PictureFormat format = index < formats.size() ? formats[index] : PictureFormat::Png;
        std::string reason;
        if (format == PictureFormat::Png ? !readPngFile(path, frame.picture, reason)
                                         : !readStillFile(path, format, frame.picture, reason)) {
            error = path.string() + ": " + reason;
            return Step::Failed;
        }
        // A still reports no changed area, so the stream rebuilds every cell from it.
        frame.picture.changed.reset();
        frame.startMicros = frameStart(std::int64_t(index), framesPerSecond);
        // The length is the difference of two rounded starts. For example, at 30 frames a second
        // frame 0 lasts 33333 µs and frame 1 lasts 33334 µs.
        frame.durationMicros =
            frameStart(std::int64_t(index) + 1, framesPerSecond) - frame.startMicros;
        ++index;
        return Step::Frame;
    }
    std::int64_t frameCountHint() const override { return std::int64_t(files.size()); }
    std::int64_t durationHintMicros() const override {
        return frameStart(std::int64_t(files.size()), framesPerSecond);
    }

  private:
    fs::path folder;
    std::vector<std::string> files;
    std::vector<PictureFormat> formats;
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
            // The clock adds up the delays, so each frame starts where the previous one ended. For
            // example, delays of 100000 and then 50000 give starts of 0 and 100000.
            frame.startMicros = clock;
            frame.durationMicros = delay;
            clock += delay;
            return Step::Frame;
        case GifReader::Step::End:
            // Once ended, later calls return End without touching the reader again.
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

// Keeps the frames that show in a time range, cut to it and timed from its start.
// Reading stops at the range's end, so the rest of a long video is never decoded.
class RangeCut : public FrameSource {
  public:
    RangeCut(std::unique_ptr<FrameSource> source, const TimeRange& range, fs::path name)
        : source(std::move(source)), range(range), name(std::move(name)) {}

    Step next(TimedPicture& frame, std::string& error) override {
        for (;;) {
            if (done)
                return Step::End;
            const Step step = source->next(frame, error);
            if (step == Step::Failed)
                return step;
            if (step == Step::End)
                return finish(error);
            const std::int64_t start = frame.startMicros;
            const std::int64_t end = start + frame.durationMicros;
            // lastEnd keeps the latest end seen, for the message given when the range starts after
            // the animation has ended.
            lastEnd = std::max(lastEnd, end);
            // The first frame that starts at or after the range's end stops reading for good.
            if (range.toMicros >= 0 && start >= range.toMicros) {
                done = true;
                return finish(error);
            }
            // Frames that end by the range's start are skipped. A zero-length frame is not
            // skipped: it is kept at time 0 with length 0.
            if (end <= range.fromMicros && frame.durationMicros > 0)
                continue;
            // For example, with the range 1000000..3000000, a frame at 800000 lasting 500000 is
            // kept as 0..300000.
            const std::int64_t from = std::max(start, range.fromMicros);
            const std::int64_t to = range.toMicros >= 0 ? std::min(end, range.toMicros) : end;
            frame.startMicros = from - range.fromMicros;
            frame.durationMicros = std::max<std::int64_t>(0, to - from);
            if (!kept) // the frames before it were never seen
                frame.picture.changed.reset();
            kept = true;
            return Step::Frame;
        }
    }
    std::int64_t durationHintMicros() const override {
        const std::int64_t whole = source->durationHintMicros();
        if (whole < 0)
            return range.toMicros;
        // The kept span is the shorter of the whole and the range's end, less the start. For
        // example, a 10 s video cut from 2 s to 20 s gives 8 s.
        const std::int64_t end = range.toMicros >= 0 ? std::min(whole, range.toMicros) : whole;
        return std::max<std::int64_t>(0, end - range.fromMicros);
    }

  private:
    Step finish(std::string& error) {
        done = true;
        // Ending with nothing kept is a failure. A range from the start gets "no frame in it". A
        // later start is named, together with the end that was seen.
        if (kept)
            return Step::End;
        error = name.string() + (range.fromMicros <= 0
                                     ? std::string(": no frame in it")
                                     : ": nothing to show from " + seconds(range.fromMicros) +
                                           " s on (it ends at " + seconds(lastEnd) + " s)");
        return Step::Failed;
    }
    static std::string seconds(std::int64_t micros) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", double(micros) / 1e6);
        return text;
    }

    std::unique_ptr<FrameSource> source;
    TimeRange range;
    fs::path name;
    bool done = false;
    bool kept = false;
    std::int64_t lastEnd = 0;
};

// How much of a frame's name stem comes before a time at its end, such as
// "-00001.300s" in lumipane-play's "frame-00001-00001.300s": the time is no frame
// number. The whole stem when it ends in no time.
std::size_t beforeTime(const std::string& stem) {
    const auto isDigit = [&](std::size_t i) {
        return std::isdigit(static_cast<unsigned char>(stem[i])) != 0;
    };
    // The stem is read backwards: an 's', then digits, a '.', digits, and a '-' or '_'. If any
    // step fails, there is no time and the whole stem counts. For example,
    // "frame-00001-00001.300s" gives 11, the index of the second '-'.
    std::size_t i = stem.size();
    if (i == 0 || stem[i - 1] != 's')
        return stem.size();
    --i;
    const std::size_t fractionEnd = i;
    while (i > 0 && isDigit(i - 1))
        --i;
    if (i == fractionEnd || i == 0 || stem[i - 1] != '.')
        return stem.size();
    --i;
    const std::size_t wholeEnd = i;
    while (i > 0 && isDigit(i - 1))
        --i;
    if (i == wholeEnd || i == 0 || (stem[i - 1] != '-' && stem[i - 1] != '_'))
        return stem.size();
    return i - 1;
}

// Where the frame number in a frame's name stem lies, [first, second): its last run
// of digits before any time at its end.
std::pair<std::size_t, std::size_t> lastDigitRun(const std::string& stem) {
    std::size_t end = beforeTime(stem);
    // Trailing non-digits are passed over first, so "frame12b" still finds 12. A stem with no
    // digits gives an empty run at 0.
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(stem[end - 1])))
        --end;
    std::size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(stem[start - 1])))
        --start;
    return {start, end};
}

// The number in a frame's name, or -1.
long long frameNumber(const std::string& stem) {
    const auto [start, end] = lastDigitRun(stem);
    // An empty run gives -1. Runs longer than 15 digits are refused, so the value always fits a
    // long long.
    if (start == end || end - start > 15)
        return -1;
    return std::stoll(stem.substr(start, end - start));
}

// A frame's file name with its number changed to `number`, as wide as it was; a
// time at its end, which differs from frame to frame, becomes "*".
std::string renumbered(const std::string& name, long long number) {
    const std::string extension = fs::path(name).extension().string();
    const std::string stem = name.substr(0, name.size() - extension.size());
    const auto [start, end] = lastDigitRun(stem);
    std::string digits = std::to_string(number);
    // The new number is zero-padded to the old run's width, so renumbering "f007.png" to 12 gives
    // "f012.png". A wider number is kept whole.
    if (digits.size() < end - start)
        digits.insert(0, end - start - digits.size(), '0');
    const std::size_t timeAt = beforeTime(stem);
    const std::string after =
        timeAt < stem.size() ? stem.substr(end, timeAt + 1 - end) + "*" : stem.substr(end);
    return stem.substr(0, start) + digits + after + extension;
}

bool isPngName(const fs::path& path) {
    // The extension is lower-cased first, so ".PNG" and ".Png" match too.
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
        // Directories, and names not ending in .png, are ignored. A PNG without a number stops the
        // listing at once.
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
    // Pairs sort by number first, so repeats end up side by side and gaps show between neighbours.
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
            // Missing names are rebuilt from the lower neighbour. For example, after f003.png, a
            // next number of 7 gives "f004.png to f006.png are missing", while 5 gives only
            // "f004.png is missing".
            const std::string first = renumbered(beforePath, before + 1);
            error = folder.string() + ": " +
                    (number - 1 > before + 1
                         ? first + " to " + renumbered(beforePath, number - 1) + " are missing"
                         : first + " is missing") +
                    " (a gap between " + beforePath + " and " + path + ")";
            return false;
        }
    }
    // `names` is replaced only after the whole folder has passed every check.
    names.clear();
    names.reserve(numbered.size());
    for (auto& entry : numbered)
        names.push_back(std::move(entry.second));
    return true;
}

std::unique_ptr<FrameSource> openFrameSource(const std::vector<fs::path>& inputs,
                                             double framesPerSecond, std::string& error) {
    return openFrameSource(inputs, framesPerSecond, TimeRange{}, error);
}

namespace {

std::unique_ptr<FrameSource> openWhole(const std::vector<fs::path>& inputs, double framesPerSecond,
                                       const TimeRange& range, bool& video, std::string& error) {
    if (inputs.empty()) {
        error = "no input";
        return nullptr;
    }
    fs::path folder;
    std::vector<std::string> pictures;
    std::vector<PictureFormat> formats;
    // Stills are collected across all inputs. A GIF, video or folder must be the only input, and
    // it returns from inside the loop.
    for (const fs::path& input : inputs) {
        Classified classified = classify(input);
        const InputKind kind = classified.kind;
        switch (kind) {
        case InputKind::Still:
            pictures.push_back(input.string());
            formats.push_back(classified.format);
            break;
        case InputKind::Gif:
        case InputKind::Video:
        case InputKind::Folder:
            if (inputs.size() > 1) {
                error = input.string() + ": " +
                        (kind == InputKind::Gif     ? "an animated GIF"
                         : kind == InputKind::Video ? "a video"
                                                    : "a folder of frames") +
                        " must be the only input";
                return nullptr;
            }
            break;
        case InputKind::Other:
        case InputKind::Unreadable:
            error = input.string() + ": " + classified.reason;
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
        if (kind == InputKind::Video) {
            std::string openReason;
            // The open file is released to the video source along with the sniffed bytes and the
            // range start.
            auto source = openVideoSource(input, classified.video.release(), classified.head,
                                          classified.headSize, range.fromMicros, openReason);
            if (!source)
                error = input.string() + ": " + openReason;
            video = true;
            return source;
        }
        if (kind == InputKind::Folder) {
            if (!listNumberedFrames(input, pictures, error))
                return nullptr;
            // The folder is kept apart from its names, so each frame's path is formed only when
            // that frame is read.
            folder = input;
        }
    }
    // A folder leaves the format list empty, so PictureSequence reads each of its frames as PNG.
    return std::make_unique<PictureSequence>(std::move(folder), std::move(pictures),
                                             std::move(formats), framesPerSecond);
}

} // namespace

std::unique_ptr<FrameSource> openFrameSource(const std::vector<fs::path>& inputs,
                                             double framesPerSecond, const TimeRange& range,
                                             std::string& error) {
    bool video = false;
    auto source = openWhole(inputs, framesPerSecond, range, video, error);
    // A video is always cut: its frames may start before zero, or before a seek's target.
    if (!source || (range.whole() && !video))
        return source;
    // The input names the cut when there is only one input; otherwise the cut is called "the
    // input".
    return std::make_unique<RangeCut>(std::move(source), range,
                                      inputs.size() == 1 ? inputs.front() : fs::path("the input"));
}

} // namespace dotframes
