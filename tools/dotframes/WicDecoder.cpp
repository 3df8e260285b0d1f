/*
 * Turns a file that WIC can decode into a Picture. openDecodedFile fills a DecodedFile with a
 * factory and a decoder, and its ComScope keeps COM up for them. copyRgba checks a frame's size
 * and then fills RGBA in one of two ways: it scales 16-bit grey, RGB or RGBA itself, or it lets a
 * WIC converter write 8-bit BGRA and swaps the channels. pictureFromRgba then fills the luminance
 * and alpha, packing grey and alpha first when hasGreyPixels says so. reasonFor words each failing
 * HRESULT, and readHead hands raw leading bytes to callers that parse headers themselves.
 */
#include "WicDecoder.h"

#include <cstdio>
#include <new>

#include "Files.h"
#include "Picture.h"
#include "SrgbPixels.h"

namespace dotframes::wic {
namespace {

// A 16-bit sample to 8 bits as libpng's scale_16 does it, so that deep pictures give
// the levels they give on Linux.
std::uint8_t scale16(std::uint16_t sample) {
    // Rounds sample / 257 to the nearest level: 0x00FF (255) gives 0 + ((383 * 65535) >> 24) = 1,
    // and 0xFF00 (65280) gives 255 plus a product that shifts down to -1, so 254.
    const int high = sample >> 8, low = sample & 0xFF;
    return std::uint8_t(high + (((low - high + 128) * 65535) >> 24));
}

// 16-bit grey, RGB or RGBA copied as the file holds it and brought to 8-bit RGBA here.
bool copyDeepRgba(IWICBitmapSource& source, UINT width, UINT height, int channels,
                  std::vector<std::uint8_t>& rgba, std::string& error) {
    std::vector<std::uint16_t> samples;
    try {
        samples.resize(std::size_t(width) * height * channels);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for a " + std::to_string(width) + " x " +
                std::to_string(height) + " picture";
        return false;
    }
    // Each pixel is `channels` two-byte samples with no row padding, so a 100-pixel RGB row is 600
    // bytes; the buffer size is passed in bytes as well.
    const UINT stride = width * UINT(channels) * 2;
    const HRESULT result = source.CopyPixels(nullptr, stride, UINT(samples.size() * 2),
                                             reinterpret_cast<BYTE*>(samples.data()));
    if (FAILED(result)) {
        error = reasonFor(result);
        return false;
    }
    const std::size_t pixels = std::size_t(width) * height;
    // Grey copies its one level into red, green and blue; alpha is opaque (255) unless the file
    // has a fourth channel.
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint16_t* p = &samples[i * channels];
        std::uint8_t* out = &rgba[i * 4];
        out[0] = scale16(p[0]);
        out[1] = channels >= 3 ? scale16(p[1]) : out[0];
        out[2] = channels >= 3 ? scale16(p[2]) : out[0];
        out[3] = channels == 4 ? scale16(p[3]) : 255;
    }
    return true;
}

} // namespace

// S_OK and S_FALSE both count as success, and each success needs its own CoUninitialize; a
// failure, such as a thread already in another mode, is left alone.
ComScope::ComScope() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    release = SUCCEEDED(result);
}

ComScope::~ComScope() {
    if (release)
        CoUninitialize();
}

std::string reasonFor(HRESULT result) {
    switch (result) {
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
        return "No such file or directory";
    case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED):
        return "Permission denied";
    case E_OUTOFMEMORY:
        return "not enough memory";
    case WINCODEC_ERR_COMPONENTNOTFOUND:
    case WINCODEC_ERR_UNKNOWNIMAGEFORMAT:
        return "not a picture this system can decode";
    default:
        break;
    }
    char code[16];
    // The code is printed as eight upper-case hex digits of the unsigned value, which fits the
    // 16-byte buffer with its terminator.
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(result));
    return std::string("damaged or cut short (Windows Imaging Component error ") + code + ")";
}

bool openDecodedFile(const std::filesystem::path& path, DecodedFile& file, std::string& error) {
    // Each call makes its own factory, and it is kept in `file` beside the decoder because
    // copyRgba needs it later to create a format converter.
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&file.factory));
    if (FAILED(result)) {
        error = "the Windows Imaging Component is not available (" + reasonFor(result) + ")";
        return false;
    }
    // On Windows path.c_str() gives the wide form, so names outside the code page still open;
    // metadata is read only when asked for.
    result = file.factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, &file.decoder);
    if (FAILED(result)) {
        error = reasonFor(result);
        return false;
    }
    return true;
}

bool copyRgba(IWICImagingFactory& factory, IWICBitmapSource& source, int& width, int& height,
              std::vector<std::uint8_t>& rgba, std::string& error) {
    UINT w = 0, h = 0;
    HRESULT result = source.GetSize(&w, &h);
    if (FAILED(result)) {
        error = reasonFor(result);
        return false;
    }
    // The size is checked before anything is allocated, and the product is taken in 64 bits so
    // that two large UINT sides cannot wrap below the limit.
    if (w == 0 || h == 0) {
        error = "zero-size picture";
        return false;
    }
    if (std::int64_t(w) * h > kMaxPicturePixels) {
        error = "picture too large (" + std::to_string(w) + " x " + std::to_string(h) +
                "; at most " + std::to_string(kMaxPicturePixels / (1024 * 1024)) + " megapixels)";
        return false;
    }
    try {
        rgba.resize(std::size_t(w) * h * 4);
    } catch (const std::bad_alloc&) {
        error =
            "not enough memory for a " + std::to_string(w) + " x " + std::to_string(h) + " picture";
        return false;
    }
    width = int(w);
    height = int(h);
    WICPixelFormatGUID format{};
    // 16-bit formats skip WIC's converter and go through scale16, so deep pictures round as on the
    // libpng path; every other format uses the converter below.
    source.GetPixelFormat(&format);
    const int deepChannels = IsEqualGUID(format, GUID_WICPixelFormat16bppGray)   ? 1
                             : IsEqualGUID(format, GUID_WICPixelFormat48bppRGB)  ? 3
                             : IsEqualGUID(format, GUID_WICPixelFormat64bppRGBA) ? 4
                                                                                 : 0;
    if (deepChannels != 0)
        return copyDeepRgba(source, w, h, deepChannels, rgba, error);

    // BGRA is the one 8-bit form every WIC converter writes; the channels are swapped
    // here.
    ComPtr<IWICFormatConverter> converter;
    result = factory.CreateFormatConverter(&converter);
    if (SUCCEEDED(result))
        result =
            converter->Initialize(&source, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                  nullptr, 0.0, WICBitmapPaletteTypeCustom);
    if (FAILED(result)) {
        error = reasonFor(result);
        return false;
    }
    result = converter->CopyPixels(nullptr, w * 4, UINT(rgba.size()), rgba.data());
    if (FAILED(result)) {
        error = reasonFor(result);
        return false;
    }
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return true;
}

bool hasGreyPixels(IWICBitmapSource& source) {
    WICPixelFormatGUID format{};
    // A format that cannot be read counts as colour, so the picture takes the RGBA path.
    if (FAILED(source.GetPixelFormat(&format)))
        return false;
    for (const GUID& grey :
         {GUID_WICPixelFormatBlackWhite, GUID_WICPixelFormat2bppGray, GUID_WICPixelFormat4bppGray,
          GUID_WICPixelFormat8bppGray, GUID_WICPixelFormat16bppGray})
        if (IsEqualGUID(format, grey))
            return true;
    return false;
}

bool pictureFromRgba(const std::vector<std::uint8_t>& rgba, int width, int height, bool grey,
                     Picture& picture, std::string& error) {
    const std::size_t pixels = std::size_t(width) * height;
    try {
        picture.lumaAlpha.resize(pixels * 2);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for a " + std::to_string(width) + " x " +
                std::to_string(height) + " picture";
        return false;
    }
    if (grey) {
        // Grey and alpha side by side, as a grey PNG's rows come.
        std::vector<std::uint8_t> greyAlpha(pixels * 2);
        for (std::size_t i = 0; i < pixels; ++i) {
            greyAlpha[i * 2] = rgba[i * 4];
            greyAlpha[i * 2 + 1] = rgba[i * 4 + 3];
        }
        // The red byte can stand for grey because both copy paths put a grey source's level into
        // all three colour channels; the row stride is width * 2 here and width * 4 below.
        lumaAlphaFromSrgb(greyAlpha.data(), std::size_t(width) * 2, width, height, 2,
                          picture.lumaAlpha.data());
    } else {
        lumaAlphaFromSrgb(rgba.data(), std::size_t(width) * 4, width, height, 4,
                          picture.lumaAlpha.data());
    }
    // Width and height change only after the pixels are in, so a failed allocation above leaves
    // the old size matching the old buffer.
    picture.width = width;
    picture.height = height;
    picture.changed.reset();
    return true;
}

// A file shorter than `count` yields fewer bytes, not an error.
long readHead(const std::filesystem::path& path, std::uint8_t* bytes, std::size_t count) {
    std::FILE* file = dotreel::openInput(path);
    if (file == nullptr)
        return -1;
    const std::size_t got = std::fread(bytes, 1, count, file);
    std::fclose(file);
    return long(got);
}

} // namespace dotframes::wic
