/*
 * Lets libavformat read one already-opened FILE through a custom AVIOContext, so a demuxer never
 * opens anything by name. Reader holds the stream, any head bytes still to replay, the size when
 * the file can seek, and the I/O context; its read and seek callbacks are what libavformat calls.
 * open wires the reader to the context, settles the format by name or by probing against the
 * allowed list, and then opens the input with nested opens refused. MediaFile owns both pieces.
 * Its destructor closes the demuxer first, and then the reader frees its I/O context and closes
 * the file.
 */
#include "MediaFile.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace lumipane::tools {

struct MediaFile::Reader {
    std::FILE* file = nullptr;
    // Filled only when the file cannot be rewound. The caller has already consumed these bytes
    // from the stream, so read hands them out before any fread.
    std::vector<std::uint8_t> head; // still to be given (a pipe's checked start)
    std::size_t headGiven = 0;
    std::int64_t size = -1; // a regular file's; -1: it cannot seek
    AVIOContext* io = nullptr;

    // io->buffer is freed rather than the pointer first allocated, because libavformat may swap
    // the buffer during reading; avio_context_free does not free it.
    ~Reader() {
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        // The file is closed last, after the context that reads from it is gone. On every failed
        // open this also runs, when the MediaFile is dropped, so the file is closed then as well.
        if (file != nullptr)
            std::fclose(file);
    }

    static int read(void* opaque, std::uint8_t* buffer, int count) {
        Reader& r = *static_cast<Reader*>(opaque);
        // Replays the head in pieces no larger than `count`; a 12-byte head read with count 8
        // gives 8 bytes, then 4, and only then the file.
        if (r.headGiven < r.head.size()) {
            const std::size_t given =
                std::min(r.head.size() - r.headGiven, static_cast<std::size_t>(count));
            std::memcpy(buffer, r.head.data() + r.headGiven, given);
            r.headGiven += given;
            return static_cast<int>(given);
        }
        // errno is cleared so that a failed fread reports its own cause and not a stale one; EIO
        // stands in when the stream's error set no errno.
        errno = 0;
        const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(count), r.file);
        if (got > 0)
            return static_cast<int>(got);
        if (std::ferror(r.file))
            return AVERROR(errno != 0 ? errno : EIO);
        // Nothing read and no stream error means the file has ended.
        return AVERROR_EOF;
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        Reader& r = *static_cast<Reader*>(opaque);
        // AVSEEK_SIZE asks only for the size; a regular file's size is known from fstat.
        if ((whence & AVSEEK_SIZE) != 0)
            return r.size;
        // AVSEEK_FORCE is a hint flag and not a whence value, so it is masked off before fseeko.
        // Success returns the new absolute position.
        if (fseeko(r.file, offset, whence & ~AVSEEK_FORCE) != 0)
            return AVERROR(errno);
        return ftello(r.file);
    }
};

namespace {

// A demuxer that would open another file (a playlist's entry, a MOV's reference,
// a concat list's item) gets nothing: only the file named by the user is read.
int refuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

constexpr int kBufferBytes = 64 * 1024;

} // namespace

std::unique_ptr<MediaFile> MediaFile::open(std::FILE* file, const std::uint8_t* head,
                                           std::size_t headSize, const char* demuxer,
                                           const char* allowed, int& result,
                                           std::string& refusedFormat) {
    std::unique_ptr<MediaFile> media(new MediaFile);
    media->reader = std::make_unique<Reader>();
    Reader& reader = *media->reader;
    reader.file = file;
    struct stat status {};
    // Only a regular file that rewinds to 0 gets a size and seeking. Its head is not copied, since
    // the file gives those bytes again; a pipe replays the head instead.
    const bool regular = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    if (regular && fseeko(file, 0, SEEK_SET) == 0)
        reader.size = status.st_size;
    else if (head != nullptr)
        reader.head.assign(head, head + headSize);

    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
    // The context is read-only (write flag 0), and the seek callback is passed only when the size
    // is known, so a pipe has no way back.
    if (buffer != nullptr)
        reader.io = avio_alloc_context(buffer, kBufferBytes, 0, &reader, Reader::read, nullptr,
                                       reader.size >= 0 ? Reader::seek : nullptr);
    if (reader.io == nullptr) {
        av_free(buffer);
        result = AVERROR(ENOMEM);
        return nullptr;
    }
    const AVInputFormat* format = nullptr;
    // A named demuxer skips probing and is not checked against `allowed`; the same name alone then
    // goes into the format whitelist.
    if (demuxer != nullptr) {
        format = av_find_input_format(demuxer);
        if (format == nullptr) {
            result = AVERROR_DEMUXER_NOT_FOUND;
            return nullptr;
        }
    } else {
        // Probing reads through the same reader, so a pipe's replayed head is what the probe sees
        // first.
        result = av_probe_input_buffer2(reader.io, &format, "", nullptr, 0, 0);
        if (result < 0)
            return nullptr;
        // A null `allowed` refuses every probed format. Otherwise av_match_list must find the
        // probed name in the comma-separated list.
        if (allowed == nullptr || av_match_list(format->name, allowed, ',') <= 0) {
            refusedFormat = format->long_name != nullptr ? format->long_name : format->name;
            result = AVERROR(EPERM);
            return nullptr;
        }
    }
    media->context = avformat_alloc_context();
    if (media->context == nullptr) {
        result = AVERROR(ENOMEM);
        return nullptr;
    }
    // With pb set before opening, avformat_open_input reads from the reader instead of opening the
    // empty file name passed below; io_open catches any nested open a demuxer asks for.
    media->context->pb = reader.io;
    media->context->io_open = refuseOtherFiles;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", demuxer != nullptr ? demuxer : allowed, 0);
    // Nothing is opened by name; should a demuxer try, no protocol serves it.
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    result = avformat_open_input(&media->context, "", format, &options);
    av_dict_free(&options);
    if (result < 0)
        return nullptr; // the context is freed by avformat_open_input
    return media;
}

MediaFile::~MediaFile() {
    // After this, the reader member is destroyed, freeing the I/O context and closing the file.
    avformat_close_input(&context); // custom I/O: the reader's context stays for the reader
}

bool MediaFile::seekable() const {
    return reader->size >= 0;
}

} // namespace lumipane::tools
