/*
 * Checks that the output path names a known container and may be written, opens the editor's
 * canvas and the video, then plays the song at the video's frame rate. A frame sink hands each
 * frame from --from on to the video, and stops play on a signal, at --to, or on an encoding
 * failure, which it keeps for after play. StopSignals is held for the whole run, so a stop before
 * finish returns its exit status while the video is still unnamed and leaves no file.
 */
#include "VideoOutput.h"

#include "EditorCanvas.h"
#include "SongPlayer.h"
#include "SongProgress.h"
#include "StopSignals.h"
#include "ToolConventions.h"
#include "Utf8Path.h"
#include "VideoFile.h"

#include <cstdio>

namespace lumipane::play {

std::string videoUnavailableReason() {
    return {};
}

int writeSongVideo(PluginSession& session, const Song& song, const PlayOptions& options,
                   const PlayStreams& streams) {
    auto fail = [&](const std::string& line) {
        std::fprintf(streams.err, "lumipane-play: %s\n", line.c_str());
        return 1;
    };
    std::string error;
    if (videoContainerOf(options.outputPath, error).empty())
        return fail(options.outputPath + ": " + error);
    if (const std::string problem =
            lumipane::tools::outputFileProblem(pathFromUtf8(options.outputPath), options.force);
        !problem.empty())
        return fail(options.outputPath + ": " + problem);

    // Held until the video has its name: a stop before then leaves no file.
    const StopSignals signals;
    std::unique_ptr<EditorCanvas> canvas = EditorCanvas::open(session, error);
    if (!canvas)
        return fail("editor: " + error);
    VideoRequest request;
    request.path = options.outputPath;
    request.width = canvas->width();
    request.height = canvas->height();
    request.scale = options.scale;
    request.framesPerSecond = options.videoFps;
    request.audioPath = options.audioPath;
    // Video time 0 is song time --from.
    request.audioStartMillis = options.audioOffsetMillis - options.fromMillis;
    // With --from 5000 and --to 20000, the sound stops at 15000 ms of video time.
    request.audioCutMillis = options.toMillis >= 0 ? options.toMillis - options.fromMillis : -1;
    std::unique_ptr<VideoFile> video = VideoFile::start(request, error);
    // A stop during start is reported as the stop, even when start also failed.
    if (signals.requested())
        return signals.exitStatus();
    if (!video)
        return fail(error);

    // Used as the progress end when no --to is given.
    const int64_t songMillis = song.endSample * 1000 / kSampleRate;
    SongProgress progress(streams.err, streams.errIsTerminal, options.fromMillis,
                          options.toMillis >= 0 ? options.toMillis : songMillis, "video");
    bool any = false;
    bool cut = false;
    std::string failure;

    const FrameSink sink = [&](const PlayedFrame& played) {
        if (signals.requested())
            return false;
        if (options.toMillis >= 0 && played.songMillis >= options.toMillis) {
            cut = true;
            return false;
        }
        // Read even before --from, so that `changed` follows every played frame.
        const bool changed = canvas->read();
        if (played.songMillis < options.fromMillis)
            return true;
        progress.reached(played.songMillis);
        // The first picture is whole even when the editor showed it before --from.
        if (!video->addFrame(canvas->pixels(), changed || !any, error)) {
            failure = error;
            return false;
        }
        any = true;
        return true;
    };
    FramePace pace;
    pace.framesPerSecond = options.videoFps;
    pace.fromMillis = options.fromMillis;
    playSong(session, song, {}, sink, {}, pace);
    progress.finish();

    // The temporary file goes with the video.
    if (signals.requested())
        return signals.exitStatus();
    if (!failure.empty())
        return fail(failure);
    if (!any)
        return fail(options.songPath + ": the song ends before --from");
    // Cut by --to, the last picture is held to --to minus --from (5000 and 20000 give 15000).
    // Otherwise 0 lets the sound's end decide.
    const int64_t end = cut ? options.toMillis - options.fromMillis : 0;
    const bool finished =
        video->finish(end, options.force, error, [&] { return signals.requested(); });
    // A stop that comes after finish succeeded still returns 0, since the file already has its
    // name.
    if (signals.requested() && !finished)
        return signals.exitStatus();
    if (!finished)
        return fail(error);
    return 0;
}

} // namespace lumipane::play
