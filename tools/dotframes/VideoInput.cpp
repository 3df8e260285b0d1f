#include "VideoInput.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "MediaDecoder.h"

namespace dotframes {
namespace {

// The --from/--to bound too: no video runs this long, and times stay far from
// overflowing wherever they are summed or turned into MIDI ticks.
constexpr std::int64_t kLongestMicros = 24LL * 3600 * 1000000;

// Decodes one frame ahead: a frame lasts until the next one starts, which only the
// next one's timestamp tells.
class VideoSource : public FrameSource {
  public:
    VideoSource(std::filesystem::path path, std::unique_ptr<MediaDecoder> decoder)
        : path(std::move(path)), decoder(std::move(decoder)),
          nominal(this->decoder->nominalFrameMicros()) {}

    Step next(TimedPicture& frame, std::string& error) override {
        if (!started) {
            started = true;
            if (!advance(error))
                return Step::Failed;
        }
        if (!pending)
            return Step::End;
        std::string reason;
        if (!decoder->convert(frame.picture, reason)) {
            error = path.string() + ": " + reason;
            return Step::Failed;
        }
        const std::int64_t start = pendingMicros;
        const std::int64_t lastDuration = decoder->frameDurationMicros();
        if (!advance(error))
            return Step::Failed;
        frame.startMicros = start;
        frame.durationMicros =
            pending ? pendingMicros - start
                    : (lastDuration > 0 && lastDuration <= kLongestMicros ? lastDuration : nominal);
        return Step::Frame;
    }

    std::int64_t durationHintMicros() const override { return decoder->durationMicros(); }

  private:
    // Decodes the next frame and gives it a time after the frame before: one without
    // a timestamp, or with one that does not move on, follows at the nominal rate.
    bool advance(std::string& error) {
        std::string reason;
        switch (decoder->decode(reason)) {
        case MediaDecoder::Step::Frame:
            break;
        case MediaDecoder::Step::End:
            pending = false;
            return endsWhereDeclared(error);
        case MediaDecoder::Step::Failed:
            error = path.string() + ": " + reason;
            return false;
        }
        const std::int64_t stamped = decoder->frameMicros();
        const bool first = !pending && !anyFrame;
        std::int64_t micros = stamped;
        if (!first && (stamped < 0 || stamped <= pendingMicros))
            micros = pendingMicros + nominal;
        else if (first && stamped < 0)
            micros = 0;
        if (micros > kLongestMicros || micros < -kLongestMicros) {
            error = path.string() + ": damaged timestamps (a frame beyond 24 hours)";
            return false;
        }
        pendingMicros = micros;
        pending = true;
        anyFrame = true;
        return true;
    }

    // A file cut short may end its reading without an error (Matroska does): its
    // frames then stop well before the length it declares. Three frames or a quarter
    // second of slack allow for rounding and a last frame without a duration.
    bool endsWhereDeclared(std::string& error) {
        const std::int64_t declared = decoder->durationMicros();
        const std::int64_t slack = std::max<std::int64_t>(3 * nominal, 250000);
        const std::int64_t reached = anyFrame ? pendingMicros + nominal : 0;
        if (declared <= 0 || reached + slack >= declared)
            return true;
        char text[96];
        std::snprintf(text, sizeof text, "cut short: its frames end at %.2f s of %.2f s",
                      double(reached) / 1e6, double(declared) / 1e6);
        error = path.string() + ": " + text;
        return false;
    }

    std::filesystem::path path;
    std::unique_ptr<MediaDecoder> decoder;
    std::int64_t nominal;
    bool started = false;
    bool pending = false; // a decoded frame waits for its turn
    bool anyFrame = false;
    std::int64_t pendingMicros = 0;
};

} // namespace

std::unique_ptr<FrameSource> openVideoSource(const std::filesystem::path& path, std::FILE* file,
                                             const std::uint8_t* head, std::size_t headSize,
                                             std::int64_t fromMicros, std::string& error) {
    auto decoder = MediaDecoder::open(file, head, headSize, nullptr, error);
    if (!decoder)
        return nullptr;
    if (fromMicros > 0)
        decoder->seek(fromMicros);
    return std::make_unique<VideoSource>(path, std::move(decoder));
}

} // namespace dotframes
