#include "GifInput.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace dotframes {
namespace {

GifFileType* file(void* handle) {
    return static_cast<GifFileType*>(handle);
}

std::string damaged(GifFileType* gif) {
    const int code = gif != nullptr ? gif->Error : 0;
    const char* text = GifErrorString(code);
    if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON)
        return "GIF cut short";
    return std::string("damaged GIF") + (text != nullptr ? std::string(": ") + text : "");
}

void fillLumaAlpha(const std::vector<std::uint8_t>& rgba, int width, const PixelRect& area,
                   Picture& picture) {
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            const std::uint8_t* p = &rgba[i * 4];
            // GIF alpha is all or nothing, so premultiplying is a choice.
            const bool opaque = p[3] != 0;
            picture.lumaAlpha[i * 2] = opaque ? linearLuminance(p[0], p[1], p[2]) : 0;
            picture.lumaAlpha[i * 2 + 1] = opaque ? 65535 : 0;
        }
    }
}

PixelRect clip(int left, int top, int w, int h, int width, int height) {
    PixelRect r{std::max(left, 0), std::max(top, 0), std::min(left + w, width),
                std::min(top + h, height)};
    if (r.empty())
        return {};
    return r;
}

// Copies the RGBA pixels of `area` between a whole screen and a packed block.
void copyArea(std::vector<std::uint8_t>& screen, int width, const PixelRect& area,
              std::vector<std::uint8_t>& block, bool toBlock) {
    const std::size_t rowBytes = std::size_t(area.right - area.left) * 4;
    if (toBlock)
        block.resize(rowBytes * std::size_t(area.bottom - area.top));
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* onScreen = &screen[(std::size_t(y) * width + area.left) * 4];
        std::uint8_t* inBlock = &block[std::size_t(y - area.top) * rowBytes];
        if (toBlock)
            std::memcpy(inBlock, onScreen, rowBytes);
        else
            std::memcpy(onScreen, inBlock, rowBytes);
    }
}

} // namespace

bool hasGifSignature(const std::uint8_t* bytes, std::size_t count) {
    return count >= 6 &&
           (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

std::unique_ptr<GifReader> GifReader::open(const std::filesystem::path& path, std::string& error) {
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr) {
        error =
            code == D_GIF_ERR_OPEN_FAILED ? std::strerror(errno) : std::string("not a GIF picture");
        return nullptr;
    }
    std::unique_ptr<GifReader> reader(new GifReader);
    reader->gif = gif;
    if (gif->SWidth <= 0 || gif->SHeight <= 0) {
        error = "zero-size GIF screen";
        return nullptr;
    }
    if (std::int64_t(gif->SWidth) * gif->SHeight > kMaxPicturePixels) {
        error = "GIF screen too large (" + std::to_string(gif->SWidth) + " x " +
                std::to_string(gif->SHeight) + ")";
        return nullptr;
    }
    reader->width = gif->SWidth;
    reader->height = gif->SHeight;
    reader->canvas.assign(std::size_t(reader->width) * reader->height * 4, 0);
    return reader;
}

GifReader::~GifReader() {
    if (gif != nullptr) {
        int code = 0;
        DGifCloseFile(file(gif), &code);
    }
}

GifReader::Step GifReader::next(Picture& picture, std::int64_t& delayMicros, std::string& error) {
    GifFileType* gif = file(this->gif);
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            error = damaged(gif);
            return Step::Failed;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            if (frameIndex == 0) {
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
                    delayHundredths = control.DelayTime;
                    transparentIndex = control.TransparentColor;
                    disposal = control.DisposalMode;
                }
            }
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    error = damaged(gif);
                    return Step::Failed;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (!drawImage(error))
            return Step::Failed;
        const std::size_t values = std::size_t(width) * height * 2;
        if (&picture == lastFilled && picture.width == width && picture.height == height &&
            picture.lumaAlpha.size() == values) {
            for (const PixelRect& area : dirty) {
                fillLumaAlpha(canvas, width, area, picture);
                convertedSoFar += std::int64_t(area.right - area.left) * (area.bottom - area.top);
            }
            picture.changed = dirty;
        } else {
            picture.width = width;
            picture.height = height;
            picture.lumaAlpha.resize(values);
            fillLumaAlpha(canvas, width, PixelRect{0, 0, width, height}, picture);
            convertedSoFar += std::int64_t(width) * height;
            picture.changed.reset();
            lastFilled = &picture;
        }
        delayMicros = delayHundredths <= 1 ? kGifShortDelayMicros : delayHundredths * 10000LL;
        delayHundredths = 0;
        transparentIndex = -1;
        disposal = 0;
        ++frameIndex;
        return Step::Frame;
    }
}

bool GifReader::drawImage(std::string& error) {
    GifFileType* gif = file(this->gif);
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
    const ColorMapObject* colors = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (colors == nullptr) {
        error = frameName + " has no colour table";
        return false;
    }

    // What the previous frame asked to be done once it had been shown.
    const PixelRect pending =
        clip(pendingLeft, pendingTop, pendingWidth, pendingHeight, width, height);
    dirty.clear();
    if (pendingDisposal == DISPOSE_BACKGROUND) {
        for (int y = pending.top; y < pending.bottom; ++y)
            std::memset(&canvas[(std::size_t(y) * width + pending.left) * 4], 0,
                        std::size_t(pending.right - pending.left) * 4);
        dirty.push_back(pending);
    } else if (pendingDisposal == DISPOSE_PREVIOUS && restoreValid) {
        copyArea(canvas, width, restoreRect, restore, false);
        dirty.push_back(restoreRect);
    }
    const PixelRect area = clip(desc.Left, desc.Top, desc.Width, desc.Height, width, height);
    restoreValid = disposal == DISPOSE_PREVIOUS;
    if (restoreValid) {
        restoreRect = area;
        copyArea(canvas, width, area, restore, true);
    }
    // The same area twice when a frame undoes itself and draws again in place.
    if (!area.empty() &&
        (dirty.empty() || dirty.front().left != area.left || dirty.front().top != area.top ||
         dirty.front().right != area.right || dirty.front().bottom != area.bottom))
        dirty.push_back(area);
    pendingDisposal = disposal;
    pendingLeft = desc.Left;
    pendingTop = desc.Top;
    pendingWidth = desc.Width;
    pendingHeight = desc.Height;

    line.resize(std::size_t(desc.Width));
    const auto drawRow = [&](int row) {
        const int y = desc.Top + row;
        if (y < 0 || y >= height)
            return;
        for (int column = 0; column < desc.Width; ++column) {
            const int x = desc.Left + column;
            const int index = line[std::size_t(column)];
            if (x < 0 || x >= width || index == transparentIndex || index >= colors->ColorCount)
                continue;
            const GifColorType& colour = colors->Colors[index];
            std::uint8_t* p = &canvas[(std::size_t(y) * width + x) * 4];
            p[0] = colour.Red;
            p[1] = colour.Green;
            p[2] = colour.Blue;
            p[3] = 255;
        }
    };
    const auto readRow = [&](int row) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
            error = damaged(gif) + " in " + frameName;
            return false;
        }
        drawRow(row);
        return true;
    };
    if (desc.Interlace) {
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
    gif->ImageCount = 0;
    return true;
}

} // namespace dotframes
