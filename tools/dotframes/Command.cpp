#include "Command.h"

#include "Bandwidth.h"
#include "FrameSource.h"
#include "FrameStream.h"
#include "PageOutput.h"
#include "Preview.h"

namespace dotframes {
namespace {

int fail(std::ostream& errors, const std::string& message) {
    errors << "dotframes: " << message << '\n';
    return 1;
}

} // namespace

int convert(const Options& options, std::ostream& out, std::ostream& errors) {
    std::string error;
    std::unique_ptr<FrameSource> source =
        openFrameSource(options.inputs, options.framesPerSecond, error);
    if (!source)
        return fail(errors, error);

    PageEncoder encoder(options.format, options.pageIndex);
    std::unique_ptr<PageOutput> output;
    if (!options.output.empty()) {
        output = createPageOutput(options.output, *outputKindFor(options.output), encoder,
                                  options.tempoBpm, error);
        if (!output)
            return fail(errors, error);
    }

    BandwidthMeter meter(options.format, encoder.bytesPerFrame());
    std::int64_t pageIndex = 0;
    FrameStream stream(options.stream, [&](const PageFrame& page, std::string& reason) {
        meter.addPage(page.startMicros);
        if (options.preview)
            printPage(out, page.rows, pageIndex, page.startMicros);
        ++pageIndex;
        return !output || output->addPage(page, reason);
    });

    TimedPicture frame;
    for (;;) {
        const FrameSource::Step step = source->next(frame, error);
        if (step == FrameSource::Step::Failed)
            return fail(errors, error);
        if (step == FrameSource::Step::End)
            break;
        if (!stream.addPicture(frame, error))
            return fail(errors, error);
    }
    if (!stream.finish(error) || (output && !output->finish(stream.endMicros(), error)))
        return fail(errors, error);

    if (options.preview)
        out << "To see the pages as the plug-in draws them: lumipane-play --png DIR "
            << (options.output.empty() ? std::string("OUT.mid") : options.output.string()) << '\n';
    meter.report(out, stream.endMicros());
    meter.warn(errors);
    return 0;
}

int runDotframes(const std::vector<std::string>& arguments, std::ostream& out,
                 std::ostream& errors) {
    Options options;
    std::string error;
    if (!parseOptions(arguments, options, error))
        return fail(errors, error + " (dotframes --help lists the options)");
    if (options.help) {
        out << kUsage;
        return 0;
    }
    return convert(options, out, errors);
}

} // namespace dotframes
