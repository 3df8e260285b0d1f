/*
 * Records the editor's off-screen canvas while a song plays, as numbered PNG files in a folder or
 * as one animated GIF. The output path is checked first. Then the stop-signal guard, the canvas
 * and, for a GIF, the movie are set up before playSong drives the FrameSink. The sink stops at a
 * signal or at --to and reads the canvas on every frame. It skips frames before --from and writes
 * the first kept frame, then only changed ones. Its failures are stored and reported after
 * playback. The GIF is completed last, ending one display tick after its last picture or at the
 * cut.
 */
#include "PictureOutput.h"

#include "EditorCanvas.h"
#include "GifMovie.h"
#include "PictureFile.h"
#include "PngPicture.h"
#include "SongPlayer.h"
#include "SongProgress.h"
#include "StopSignals.h"
#include "ToolConventions.h"
#include "Utf8Path.h"

#include <cstdio>
#include <filesystem>

namespace lumipane::play {
namespace {

std::string pngName(int64_t number, int64_t millis) {
    char name[64];
    // Picture 3 at 65432 ms is named frame-00003-00065.432s.png.
    std::snprintf(name, sizeof name, "frame-%05lld-%05lld.%03llds.png", (long long)number,
                  (long long)(millis / 1000), (long long)(millis % 1000));
    return name;
}

} // namespace

int writeSongPictures(PluginSession& session, const Song& song, const PlayOptions& options,
                      const PlayStreams& streams) {
    auto fail = [&](const std::string& subject, const std::string& why) {
        std::fprintf(streams.err, "lumipane-play: %s: %s\n", subject.c_str(), why.c_str());
        return 1;
    };
    const bool gif = options.output == PlayOutput::Gif;
    std::string problem;
    if (gif)
        problem =
            lumipane::tools::outputFileProblem(pathFromUtf8(options.outputPath), options.force);
    else
        lumipane::tools::makeFolder(pathFromUtf8(options.outputPath), problem);
    if (!problem.empty())
        return fail(options.outputPath, problem);

    // Held until the GIF has its name: a stop before then leaves no file.
    const StopSignals signals;
    std::string error;
    std::unique_ptr<EditorCanvas> canvas = EditorCanvas::open(session, error);
    if (!canvas)
        return fail("editor", error);
    std::unique_ptr<GifMovie> movie;
    if (gif) {
        movie = GifMovie::start(options.outputPath, canvas->width(), canvas->height(),
                                options.scale, error);
        if (!movie)
            return fail(options.outputPath, error);
    }

    // Multiplying before dividing gives whole milliseconds, rounded down, without losing the
    // fraction of a second first.
    const int64_t songMillis = song.endSample * 1000 / kSampleRate;
    SongProgress progress(streams.err, streams.errIsTerminal, options.fromMillis,
                          options.toMillis >= 0 ? options.toMillis : songMillis,
                          gif ? "GIF" : "PNGs");
    int64_t pngCount = 0;
    int64_t lastMillis = -1;
    bool cut = false;
    std::string failure;
    std::string failedSubject;

    const FrameSink sink = [&](const PlayedFrame& played) {
        if (signals.requested())
            return false;
        if (options.toMillis >= 0 && played.songMillis >= options.toMillis) {
            cut = true;
            return false;
        }
        // The canvas is read even before --from, so change detection follows every frame; the
        // first frame kept is written anyway.
        const bool changed = canvas->read();
        if (played.songMillis < options.fromMillis)
            return true;
        const bool first = lastMillis < 0;
        lastMillis = played.songMillis;
        progress.reached(played.songMillis);
        if (gif) {
            if ((first || changed) &&
                !movie->addFrame(canvas->pixels(), played.songMillis, error)) {
                failedSubject = options.outputPath;
                failure = error;
                return false;
            }
            return true;
        }
        // With --at every requested moment gets a file, changed or not.
        if (!first && !changed && options.atMillis.empty())
            return true;
        // pngCount rises only for files actually written, so the numbers run without gaps.
        const std::string path =
            utf8FromPath(pathFromUtf8(options.outputPath) / pngName(++pngCount, played.songMillis));
        if (!writePngPicture(path, canvas->pixels(), canvas->width(), canvas->height(),
                             options.scale, options.force, error)) {
            failedSubject = path;
            failure = error;
            return false;
        }
        return true;
    };
    playSong(session, song, options.atMillis, sink);
    progress.finish();

    // The GIF's temporary file goes with the movie; the PNGs written are whole.
    if (signals.requested())
        return signals.exitStatus();
    if (!failure.empty())
        return fail(failedSubject, failure);
    // No frame reached --from, so nothing was written.
    if (lastMillis < 0)
        return fail(options.songPath, "the song ends before --from");
    if (gif) {
        // The last picture stays for one tick of the display, or up to the cut.
        const int64_t end = cut ? options.toMillis : lastMillis + kFramePeriodMillis;
        // The callback lets finish give up when a stop is asked while it completes the file.
        const bool finished =
            movie->finish(end, options.force, error, [&] { return signals.requested(); });
        // A stop that comes once finish has succeeded still leaves the GIF in place and returns 0.
        if (signals.requested() && !finished)
            return signals.exitStatus();
        if (!finished)
            return fail(options.outputPath, error);
        if (options.verbose && movie->mergedFrames() > 0)
            std::fprintf(streams.err,
                         "lumipane-play: %s: %lld of %lld frames changed pixels of more than "
                         "256 colours, drawn with the nearest of 256\n",
                         options.outputPath.c_str(), (long long)movie->mergedFrames(),
                         (long long)movie->framesWritten());
    }
    return 0;
}

} // namespace lumipane::play
