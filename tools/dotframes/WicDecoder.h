#pragma once
// What every picture reader on Windows needs from the Windows Imaging Component: COM
// on the calling thread, a decoder for a file named by its wide path, a frame brought
// to 8-bit RGBA within the size limit, and HRESULTs said in words.

#include <windows.h>

#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Picture.h"

namespace dotframes::wic {

using Microsoft::WRL::ComPtr;

// COM initialised on this thread while it lives (left alone when the thread has it
// already in another mode, which serves WIC as well).
class ComScope {
  public:
    ComScope();
    ~ComScope();
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    bool release = false;
};

// A decoder and the factory that made it. `com` comes first so that it is undone
// after the interfaces are released.
struct DecodedFile {
    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
};

// Opens `path` with the decoder WIC finds for its bytes; false with the reason.
bool openDecodedFile(const std::filesystem::path& path, DecodedFile& file, std::string& error);

// A picture's pixels as RGBA, 8 bits a channel, not premultiplied, rows packed.
// False with the reason for a zero-size picture, one larger than kMaxPicturePixels
// or one that fails to decode.
bool copyRgba(IWICImagingFactory& factory, IWICBitmapSource& source, int& width, int& height,
              std::vector<std::uint8_t>& rgba, std::string& error);

// True when the frame's own pixels are grey, so that they take the grey luminance
// as every other reader of grey pictures does.
bool hasGreyPixels(IWICBitmapSource& source);

// The RGBA pixels as a picture; `grey` takes the red channel as the grey level.
bool pictureFromRgba(const std::vector<std::uint8_t>& rgba, int width, int height, bool grey,
                     Picture& picture, std::string& error);

// The reason an HRESULT gives, in the words the Linux readers use where they meet
// the same case ("No such file or directory", "damaged or cut short", ...).
std::string reasonFor(HRESULT result);

// Reads up to `count` leading bytes of the file; how many were read, or -1 when it
// cannot be opened (errno set).
long readHead(const std::filesystem::path& path, std::uint8_t* bytes, std::size_t count);

} // namespace dotframes::wic
