#include "VideoOutput.h"

#include "EditorCanvas.h"
#include "SongPlayer.h"
#include "SongProgress.h"
#include "ToolConventions.h"
#include "Utf8Path.h"
#include "VideoFile.h"

#include <csignal>
#include <cstdio>

namespace lumipane::play {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onVideoInterrupt(int) {
    interrupted = 1;
}

} // namespace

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
    request.audioCutMillis = options.toMillis >= 0 ? options.toMillis - options.fromMillis : -1;
    std::unique_ptr<VideoFile> video = VideoFile::start(request, error);
    if (!video)
        return fail(error);

    interrupted = 0;
    void (*previousHandler)(int) = std::signal(SIGINT, onVideoInterrupt);
    const int64_t songMillis = song.endSample * 1000 / kSampleRate;
    SongProgress progress(streams.err, streams.errIsTerminal, options.fromMillis,
                          options.toMillis >= 0 ? options.toMillis : songMillis, "video");
    bool any = false;
    bool cut = false;
    std::string failure;

    const FrameSink sink = [&](const PlayedFrame& played) {
        if (interrupted)
            return false;
        if (options.toMillis >= 0 && played.songMillis >= options.toMillis) {
            cut = true;
            return false;
        }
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
    std::signal(SIGINT, previousHandler);
    progress.finish();

    if (!failure.empty())
        return fail(failure);
    if (interrupted)
        return 130; // the temporary file goes with the video
    if (!any)
        return fail(options.songPath + ": the song ends before --from");
    const int64_t end = cut ? options.toMillis - options.fromMillis : 0;
    if (!video->finish(end, options.force, error))
        return fail(error);
    return 0;
}

} // namespace lumipane::play
