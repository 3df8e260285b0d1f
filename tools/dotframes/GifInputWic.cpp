// Animated GIFs through the Windows Imaging Component: each frame's colour indices,
// palette, place, delay and disposal come from WIC, and the screen is composed as the
// giflib reader composes it on Linux, so the pages are the same.
#include "GifInput.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "GifScreen.h"
#include "WicDecoder.h"

namespace dotframes {
namespace {

// A number from a metadata query, or `fallback` when the block or field is missing.
int metadataNumber(IWICMetadataQueryReader* reader, const wchar_t* name, int fallback) {
    // A null reader, which a failed GetMetadataQueryReader call leaves behind, gives `fallback`,
    // as does a value of any type other than the four unsigned or boolean kinds handled below.
    if (reader == nullptr)
        return fallback;
    PROPVARIANT value;
    PropVariantInit(&value);
    int number = fallback;
    if (SUCCEEDED(reader->GetMetadataByName(name, &value))) {
        switch (value.vt) {
        case VT_UI1:
            number = value.bVal;
            break;
        case VT_UI2:
            number = value.uiVal;
            break;
        case VT_UI4:
            number = int(value.ulVal);
            break;
        case VT_BOOL:
            number = value.boolVal ? 1 : 0;
            break;
        default:
            break;
        }
    }
    // The variant is cleared on every path, including types the switch ignores, so whatever the
    // query allocated is released.
    PropVariantClear(&value);
    return number;
}

} // namespace

// `screen` stays empty until open has read the logical screen size. `frameIndex` moves on only
// after a frame is composed, and `indices` and `colours` are reused from frame to frame.
struct GifReader::State {
    wic::DecodedFile file;
    std::optional<GifScreen> screen;
    UINT frameCount = 0;
    UINT frameIndex = 0;
    std::int64_t convertedSoFar = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> colours;
};

bool hasGifSignature(const std::uint8_t* bytes, std::size_t count) {
    // The length test comes first, so a file shorter than six bytes is never compared past its
    // end.
    return count >= 6 &&
           (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

GifReader::GifReader() : state(std::make_unique<State>()) {}
GifReader::~GifReader() = default;

std::int64_t GifReader::pixelsConverted() const {
    return state->convertedSoFar;
}

// Only the first six bytes are read before WIC starts, so a file without a GIF signature is turned
// away early. errno is cleared so that a failed read reports its own reason.
std::unique_ptr<GifReader> GifReader::open(const std::filesystem::path& path, std::string& error) {
    std::uint8_t head[6] = {};
    errno = 0;
    const long got = wic::readHead(path, head, sizeof head);
    if (got < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    if (!hasGifSignature(head, std::size_t(got))) {
        error = "not a GIF picture";
        return nullptr;
    }
    // Any return of null below destroys the half-built reader and its State with it.
    std::unique_ptr<GifReader> reader(new GifReader);
    State& s = *reader->state;
    if (!wic::openDecodedFile(path, s.file, error))
        return nullptr;
    GUID container{};
    // Passing the signature is not enough: the decoder WIC chose must also be the GIF one.
    if (FAILED(s.file.decoder->GetContainerFormat(&container)) ||
        !IsEqualGUID(container, GUID_ContainerFormatGif)) {
        error = "not a GIF picture";
        return nullptr;
    }
    wic::ComPtr<IWICMetadataQueryReader> screenData;
    s.file.decoder->GetMetadataQueryReader(&screenData);
    // A missing descriptor field gives 0, which the size check just below rejects.
    const int width = metadataNumber(screenData.Get(), L"/logscrdesc/Width", 0);
    const int height = metadataNumber(screenData.Get(), L"/logscrdesc/Height", 0);
    if (width <= 0 || height <= 0) {
        error = "zero-size GIF screen";
        return nullptr;
    }
    // The product is taken in 64 bits: 65535 x 65535 is 4294836225, which an int cannot hold.
    if (std::int64_t(width) * height > kMaxPicturePixels) {
        error =
            "GIF screen too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return nullptr;
    }
    // A count WIC cannot give becomes 0, which next reports as "GIF holds no frame".
    if (FAILED(s.file.decoder->GetFrameCount(&s.frameCount)))
        s.frameCount = 0;
    s.screen.emplace(width, height);
    return reader;
}

GifReader::Step GifReader::next(Picture& picture, std::int64_t& delayMicros, std::string& error) {
    State& s = *state;
    // With no frames, every call fails. Otherwise the call after the last frame, and each one
    // after it, returns End.
    if (s.frameIndex >= s.frameCount) {
        if (s.frameCount == 0) {
            error = "GIF holds no frame";
            return Step::Failed;
        }
        return Step::End;
    }
    // Frames are named from 1, so index 0 is "frame 1".
    const std::string frameName = "frame " + std::to_string(s.frameIndex + 1);
    wic::ComPtr<IWICBitmapFrameDecode> frame;
    HRESULT result = s.file.decoder->GetFrame(s.frameIndex, &frame);
    if (FAILED(result)) {
        error = "damaged GIF in " + frameName + ": " + wic::reasonFor(result);
        return Step::Failed;
    }
    wic::ComPtr<IWICMetadataQueryReader> data;
    frame->GetMetadataQueryReader(&data);
    const int left = metadataNumber(data.Get(), L"/imgdesc/Left", 0);
    const int top = metadataNumber(data.Get(), L"/imgdesc/Top", 0);
    UINT frameWidth = 0, frameHeight = 0;
    frame->GetSize(&frameWidth, &frameHeight);
    if (frameWidth == 0 || frameHeight == 0) {
        error = "zero-size " + frameName;
        return Step::Failed;
    }
    // A frame may reach past the screen, but not past what any screen may hold.
    if (std::int64_t(frameWidth) * frameHeight > kMaxPicturePixels) {
        error = frameName + " too large (" + std::to_string(frameWidth) + " x " +
                std::to_string(frameHeight) + ")";
        return Step::Failed;
    }
    // Without a graphic control extension, the delay and disposal are 0: the short delay applies
    // and nothing is undone.
    const int delayHundredths = metadataNumber(data.Get(), L"/grctlext/Delay", 0);
    const int disposal = metadataNumber(data.Get(), L"/grctlext/Disposal", 0);
    // Without the transparency flag the index is -1, which no byte value 0 to 255 can equal.
    const int transparentIndex =
        metadataNumber(data.Get(), L"/grctlext/TransparencyFlag", 0) != 0
            ? metadataNumber(data.Get(), L"/grctlext/TransparentColorIndex", -1)
            : -1;

    // The frame's palette: its own colour table, or the screen's.
    wic::ComPtr<IWICPalette> palette;
    // The table holds up to 256 entries, the most a GIF colour table can have.
    UINT colourCount = 0;
    WICColor table[256] = {};
    result = s.file.factory->CreatePalette(&palette);
    if (SUCCEEDED(result))
        result = frame->CopyPalette(palette.Get());
    if (SUCCEEDED(result))
        result = palette->GetColors(256, table, &colourCount);
    if (FAILED(result) || colourCount == 0) {
        error = frameName + " has no colour table";
        return Step::Failed;
    }
    s.colours.clear();
    // A WICColor is 0xAARRGGBB, so the shifts give R, G and B and drop alpha. For example,
    // 0xFF336699 becomes 0x33, 0x66, 0x99.
    for (UINT i = 0; i < colourCount; ++i)
        s.colours.insert(s.colours.end(), {std::uint8_t(table[i] >> 16),
                                           std::uint8_t(table[i] >> 8), std::uint8_t(table[i])});

    // The colour indices as the file holds them, interlacing undone by the decoder.
    WICPixelFormatGUID format{};
    frame->GetPixelFormat(&format);
    // drawRow reads one byte per pixel as a palette index, so any other pixel format is refused.
    if (!IsEqualGUID(format, GUID_WICPixelFormat8bppIndexed)) {
        error = "damaged GIF: " + frameName + " is not indexed";
        return Step::Failed;
    }
    try {
        s.indices.resize(std::size_t(frameWidth) * frameHeight);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for " + frameName;
        return Step::Failed;
    }
    // The stride is frameWidth because each pixel takes one byte. The rows are packed back to
    // back, matching the offsets that drawRow is given.
    result = frame->CopyPixels(nullptr, frameWidth, UINT(s.indices.size()), s.indices.data());
    if (FAILED(result)) {
        error = "damaged GIF in " + frameName + ": " + wic::reasonFor(result);
        return Step::Failed;
    }
    // beginFrame must come before the rows: it undoes the previous frame's area and sets this
    // frame's origin, palette and transparency.
    s.screen->beginFrame(left, top, int(frameWidth), int(frameHeight), disposal, s.colours.data(),
                         int(colourCount), transparentIndex);
    for (UINT row = 0; row < frameHeight; ++row)
        s.screen->drawRow(int(row), &s.indices[std::size_t(row) * frameWidth]);
    s.convertedSoFar += s.screen->fill(picture);
    // Delays of 0 or 1 become 100000 µs. A delay of 5 hundredths becomes 5 x 10000 = 50000 µs.
    delayMicros = delayHundredths <= 1 ? kGifShortDelayMicros : delayHundredths * 10000LL;
    // A failed call leaves the index unchanged, so the next call tries the same frame again.
    ++s.frameIndex;
    return Step::Frame;
}

} // namespace dotframes
