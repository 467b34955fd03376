// PNG decoding with the Windows Imaging Component.
#include "platform/com/windows/dispatchU.h"
#include "platform/forms/pngPictureU.h"

#include <algorithm>
#include <cstdio>
#include <objbase.h>
#include <string>
#include <vector>
#include <wincodec.h>
#include <windows.h>

namespace tolvirak::detail {

namespace {

// COM for this thread while a picture is decoded, unless the thread has it.
class TcomInitialisation {
public:
    TcomInitialisation() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    TcomInitialisation(const TcomInitialisation&) = delete;
    TcomInitialisation& operator=(const TcomInitialisation&) = delete;
    ~TcomInitialisation() {
        if (SUCCEEDED(result)) {
            CoUninitialize();
        }
    }

private:
    HRESULT result;
};

void check(HRESULT result, const char* what) {
    if (FAILED(result)) {
        char code[16];
        std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(result));
        throw EpictureError(std::string("Not a PNG picture: ") + what + " failed (0x" + code + ")");
    }
}

} // namespace

TPicture decodePng(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > maximumPictureFileBytes) {
        throw EpictureError("PNG picture too large: " + std::to_string(bytes.size()) + " bytes");
    }
    const TcomInitialisation com;
    dispatch::TcomRef<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.place())))) {
        throw EpictureError("PNG pictures cannot be decoded: no imaging component");
    }
    dispatch::TcomRef<IWICStream> stream;
    check(factory->CreateStream(stream.place()), "creating the stream");
    // WIC only reads the buffer, though the signature asks for a writable one.
    check(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                       static_cast<DWORD>(bytes.size())),
          "reading the bytes");
    dispatch::TcomRef<IWICBitmapDecoder> decoder;
    // The PNG decoder by its class, not looked up among the registered
    // decoders, which HKEY_CLASSES_ROOT of this process may not show (a
    // host or a test can redirect it).
    check(CoCreateInstance(CLSID_WICPngDecoder, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICBitmapDecoder, reinterpret_cast<void**>(decoder.place())),
          "creating the decoder");
    check(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand), "reading the header");
    dispatch::TcomRef<IWICBitmapFrameDecode> frame;
    check(decoder->GetFrame(0, frame.place()), "reading the picture");
    UINT width = 0;
    UINT height = 0;
    check(frame->GetSize(&width, &height), "reading the size");
    // Pictures with an alpha channel come as BGRA already and 8-bit RGB ones
    // as BGR; others are converted (the converter looks the pixel formats up
    // in the registry).
    WICPixelFormatGUID format{};
    check(frame->GetPixelFormat(&format), "reading the pixel format");
    if (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
        std::vector<BYTE> bgr(std::size_t{width} * height * 3);
        check(frame->CopyPixels(nullptr, width * 3, static_cast<UINT>(bgr.size()), bgr.data()),
              "decoding the pixels");
        std::vector<BYTE> opaque(std::size_t{width} * height * 4, 0xFF);
        for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
            std::copy_n(&bgr[3 * i], 3, &opaque[4 * i]);
        }
        return pictureFromPixelBytes(width, height, opaque, TpixelByteOrder::bgra);
    }
    IWICBitmapSource* source = frame.get();
    dispatch::TcomRef<IWICFormatConverter> converter;
    if (!IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
        check(factory->CreateFormatConverter(converter.place()), "creating the converter");
        check(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA,
                                    WICBitmapDitherTypeNone, nullptr, 0.0,
                                    WICBitmapPaletteTypeCustom),
              "converting the pixels");
        source = converter.get();
    }
    std::vector<BYTE> bgra(std::size_t{width} * height * 4);
    check(source->CopyPixels(nullptr, width * 4, static_cast<UINT>(bgra.size()), bgra.data()),
          "decoding the pixels");

    return pictureFromPixelBytes(width, height, bgra, TpixelByteOrder::bgra);
}

} // namespace tolvirak::detail
