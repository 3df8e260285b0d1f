/*
 * Reads an animated GIF through giflib one image at a time. next walks the record stream.
 * Extension records load the graphics control values (delay, transparent index, disposal) into
 * State. The image record that follows is decoded row by row into a GifScreen, which composes it
 * onto the canvas and fills the caller's picture. Those control values are then reset, so they
 * apply to one image only. State owns the giflib handle and closes it when destroyed.
 */
#include "GifInput.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "GifScreen.h"

namespace dotframes {
namespace {

std::string damaged(GifFileType* gif) {
    const int code = gif != nullptr ? gif->Error : 0;
    const char* text = GifErrorString(code);
    // A failed read or an early end of data is reported as a short file. Other error codes get
    // giflib's own text. With no handle, the code is taken as 0.
    if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON)
        return "GIF cut short";
    return std::string("damaged GIF") + (text != nullptr ? std::string(": ") + text : "");
}

} // namespace

struct GifReader::State {
    GifFileType* gif = nullptr;
    std::optional<GifScreen> screen;
    int frameIndex = 0;
    std::int64_t convertedSoFar = 0;
    std::vector<std::uint8_t> line;
    std::vector<std::uint8_t> colours;
    // Graphics control of the next image.
    int delayHundredths = 0;
    int transparentIndex = -1;
    int disposal = 0;

    ~State() {
        if (gif != nullptr) {
            int code = 0;
            DGifCloseFile(gif, &code);
        }
    }
    bool drawImage(std::string& error);
};

bool hasGifSignature(const std::uint8_t* bytes, std::size_t count) {
    return count >= 6 &&
           (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

GifReader::GifReader() : state(std::make_unique<State>()) {}
GifReader::~GifReader() = default;

std::int64_t GifReader::pixelsConverted() const {
    return state->convertedSoFar;
}

std::unique_ptr<GifReader> GifReader::open(const std::filesystem::path& path, std::string& error) {
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr) {
        error =
            code == D_GIF_ERR_OPEN_FAILED ? std::strerror(errno) : std::string("not a GIF picture");
        return nullptr;
    }
    // The reader takes the handle before the size checks, so returning null on a bad screen still
    // closes it through State's destructor.
    std::unique_ptr<GifReader> reader(new GifReader);
    reader->state->gif = gif;
    if (gif->SWidth <= 0 || gif->SHeight <= 0) {
        error = "zero-size GIF screen";
        return nullptr;
    }
    // The product is formed in 64 bits, so a large width times height cannot overflow int before
    // the comparison.
    if (std::int64_t(gif->SWidth) * gif->SHeight > kMaxPicturePixels) {
        error = "GIF screen too large (" + std::to_string(gif->SWidth) + " x " +
                std::to_string(gif->SHeight) + ")";
        return nullptr;
    }
    reader->state->screen.emplace(gif->SWidth, gif->SHeight);
    return reader;
}

GifReader::Step GifReader::next(Picture& picture, std::int64_t& delayMicros, std::string& error) {
    State& s = *state;
    GifFileType* gif = s.gif;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            error = damaged(gif);
            return Step::Failed;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            // A file that ends before any image is an error rather than an empty animation.
            if (s.frameIndex == 0) {
                error = "GIF holds no frame";
                return Step::Failed;
            }
            return Step::End;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                error = damaged(gif);
                return Step::Failed;
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                    s.delayHundredths = control.DelayTime;
                    s.transparentIndex = control.TransparentColor;
                    s.disposal = control.DisposalMode;
                }
            }
            // The remaining sub-blocks of every extension, used or not, are read through before
            // the next record type can be asked for.
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    error = damaged(gif);
                    return Step::Failed;
                }
            }
            continue;
        }
        // Any other record type is passed over and the loop reads on.
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (!s.drawImage(error))
            return Step::Failed;
        s.convertedSoFar += s.screen->fill(picture);
        // Delays of 0 or 1 hundredth take the short default. Other delays are scaled, for example
        // 5 hundredths becomes 50000 µs.
        delayMicros = s.delayHundredths <= 1 ? kGifShortDelayMicros : s.delayHundredths * 10000LL;
        s.delayHundredths = 0;
        s.transparentIndex = -1;
        s.disposal = 0;
        ++s.frameIndex;
        return Step::Frame;
    }
}

bool GifReader::State::drawImage(std::string& error) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        error = damaged(gif);
        return false;
    }
    const GifImageDesc& desc = gif->Image;
    const std::string frameName = "frame " + std::to_string(frameIndex + 1);
    if (desc.Width <= 0 || desc.Height <= 0) {
        error = "zero-size " + frameName;
        return false;
    }
    // A frame's own colour table takes precedence over the global one.
    const ColorMapObject* colourMap = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (colourMap == nullptr) {
        error = frameName + " has no colour table";
        return false;
    }
    colours.clear();
    // Colours are packed as three bytes each, capped at 256 entries, so the count handed to the
    // screen is size / 3.
    for (int i = 0; i < colourMap->ColorCount && i < 256; ++i) {
        const GifColorType& colour = colourMap->Colors[i];
        colours.insert(colours.end(), {colour.Red, colour.Green, colour.Blue});
    }
    screen->beginFrame(desc.Left, desc.Top, desc.Width, desc.Height, disposal, colours.data(),
                       int(colours.size() / 3), transparentIndex);

    line.resize(std::size_t(desc.Width));
    const auto readRow = [&](int row) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
            error = damaged(gif) + " in " + frameName;
            return false;
        }
        screen->drawRow(row, line.data());
        return true;
    };
    if (desc.Interlace) {
        // Interlaced rows arrive in four passes: every 8th from 0, every 8th from 4, every 4th
        // from 2, then every 2nd from 1. For example, a 5-row image arrives as rows 0, 4, 2, 1, 3.
        static constexpr int kStart[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < desc.Height; row += kStep[pass])
                if (!readRow(row))
                    return false;
    } else {
        for (int row = 0; row < desc.Height; ++row)
            if (!readRow(row))
                return false;
    }
    // giflib keeps a record of every image it has met; the rasters are ours, so
    // drop its records to keep memory flat over long animations.
    GifFreeSavedImages(gif);
    // The count is cleared together with the freed records, so giflib holds no entries for images
    // it no longer has.
    gif->ImageCount = 0;
    return true;
}

} // namespace dotframes
