/*
 * Carries out one dotframes run. convert refuses a bad output path before any input is read, then
 * opens the frame source, the page encoder and any output file. It feeds every picture into a
 * FrameStream whose page callback updates the bandwidth meter, the fill watch, the preview and the
 * output, in that order. After the stream and output finish, it writes the report and any
 * warnings. runDotframes answers --help and --version before parsing, so they work alongside
 * arguments that would not parse.
 */
#include "Command.h"

#include "Bandwidth.h"
#include "FillHint.h"
#include "FrameSource.h"
#include "FrameStream.h"
#include "PageOutput.h"
#include "Preview.h"
#include "ProgressBar.h"
#include "ToolConventions.h"

namespace dotframes {
namespace {

// Prefixes the tool's name and returns the failure status, so each error path is a single return.
int fail(std::ostream& errors, const std::string& message) {
    errors << "dotframes: " << message << '\n';
    return lumipane::tools::kExitFailure;
}

} // namespace

int convert(const Options& options, std::ostream& out, std::ostream& errors) {
    std::string error;
    // The output path is checked before the source is opened, so a refused path costs no decoding.
    if (!options.output.empty()) {
        const std::string problem =
            lumipane::tools::outputFileProblem(options.output, options.force);
        if (!problem.empty())
            return fail(errors, options.output.string() + ": " + problem);
    }
    std::unique_ptr<FrameSource> source =
        openFrameSource(options.inputs, options.framesPerSecond, options.range, error);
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
    FillWatch fill;
    // Every page goes to the meter and the fill watch first, then the preview, then the output.
    // Returning false, with `reason` set by the output, stops the stream; without an output file
    // every page is accepted.
    FrameStream stream(options.stream, [&](const PageFrame& page, std::string& reason) {
        meter.addPage(page.startMicros);
        fill.addPage(page.rows, page.startMicros);
        if (options.preview)
            printPage(out, page.rows, pageIndex, page.startMicros);
        ++pageIndex;
        return !output || output->addPage(page, reason);
    });

    // A hint of -1 is passed when progress is off, so the bar is not shown.
    ProgressBar progress(errors, options.progress ? source->durationHintMicros() : -1);
    // The bar is cleared before the error line, so the message is not written over the bar.
    const auto stop = [&] {
        progress.clear();
        return fail(errors, error);
    };
    TimedPicture frame;
    for (;;) {
        // Failed and End are told apart: only Failed leaves a reason in `error`, and End simply
        // leaves the loop.
        const FrameSource::Step step = source->next(frame, error);
        if (step == FrameSource::Step::Failed)
            return stop();
        if (step == FrameSource::Step::End)
            break;
        if (!stream.addPicture(frame, error))
            return stop();
        // Progress is the end time of the picture just added, measured against the source's
        // duration hint.
        progress.update(frame.startMicros + frame.durationMicros);
    }
    // The stream is finished first so its last pages reach the output; the output is finished only
    // then, with the stream's end time.
    if (!stream.finish(error) || (output && !output->finish(stream.endMicros(), error)))
        return stop();
    progress.clear();

    if (options.preview)
        out << "To see the pages as the plug-in draws them: lumipane-play --png DIR "
            << (options.output.empty() ? std::string("OUT.mid") : options.output.string()) << '\n';
    meter.report(out, stream.endMicros());
    // The warning's return value is not needed here, because a slow stream still ends with
    // success.
    meter.warn(errors);
    if (const std::string warning =
            fill.warning(stream.endMicros(), options.stream.quantise.invert);
        !warning.empty())
        errors << "dotframes: warning: " << warning << '\n';
    return lumipane::tools::kExitOk;
}

int runDotframes(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors,
                 bool errorsIsTerminal) {
    using lumipane::tools::InfoRequest;
    // Info requests are answered before any parsing, so a run with --help or --version never fails
    // on other arguments.
    switch (lumipane::tools::infoRequest(arguments)) {
    case InfoRequest::Help:
        out << kUsage;
        return lumipane::tools::kExitOk;
    case InfoRequest::Version:
        out << lumipane::tools::versionText("dotframes");
        return lumipane::tools::kExitOk;
    case InfoRequest::None:
        break;
    }
    Options options;
    std::string error;
    if (!parseOptions(arguments, options, error)) {
        errors << lumipane::tools::usageErrorLine("dotframes", error);
        return lumipane::tools::kExitUsage;
    }
    // The progress bar depends on whether `errors` is a terminal, not on any option.
    options.progress = errorsIsTerminal;
    return convert(options, out, errors);
}

} // namespace dotframes
