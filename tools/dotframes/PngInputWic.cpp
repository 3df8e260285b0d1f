// PNG pictures through the Windows Imaging Component, to the same luminance and
// alpha as the libpng reader gives on Linux.
#include "PngInput.h"

#include <cerrno>
#include <cstring>

#include "WicDecoder.h"

namespace dotframes {

bool hasPngSignature(const std::uint8_t* bytes, std::size_t count) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return count >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

bool readPngFile(const std::filesystem::path& path, Picture& picture, std::string& error) {
    // The signature, and the colour type in the header that follows it: WIC hands grey
    // with alpha over as colour, and the Linux reader treats it as grey.
    std::uint8_t head[26] = {};
    errno = 0;
    const long got = wic::readHead(path, head, sizeof head);
    if (got < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!hasPngSignature(head, std::size_t(got))) {
        error = "not a PNG picture";
        return false;
    }
    const bool greyHeader = got == long(sizeof head) && (head[25] == 0 || head[25] == 4);

    wic::DecodedFile file;
    wic::ComPtr<IWICBitmapFrameDecode> frame;
    if (!wic::openDecodedFile(path, file, error))
        return false;
    HRESULT result = file.decoder->GetFrame(0, &frame);
    if (FAILED(result)) {
        error = "damaged PNG: " + wic::reasonFor(result);
        return false;
    }
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    if (!wic::copyRgba(*file.factory.Get(), *frame.Get(), width, height, rgba, error))
        return false;
    return wic::pictureFromRgba(rgba, width, height, greyHeader, picture, error);
}

} // namespace dotframes
