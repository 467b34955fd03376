#pragma once
// PNG files decoded into pictures: libpng on Linux, the Windows Imaging
// Component on Windows.

#include "controlsU.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>

namespace tolvirak {

// A picture that cannot be loaded: a missing or unreadable file, bytes that
// are not a whole PNG, a picture too large. The message says which.
class EpictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest picture decoded, in pixels (width times height), and the
// largest file read.
inline constexpr std::size_t maximumPicturePixels = std::size_t{1} << 24;
inline constexpr std::uintmax_t maximumPictureFileBytes = std::uintmax_t{1} << 26;

// The whole picture or EpictureError; nothing in between.
TPicture loadPngPicture(std::span<const std::uint8_t> bytes);
TPicture loadPngPicture(const std::filesystem::path& file);

namespace detail {
// The platform's decoder; the bytes are a PNG whose chunks and size were checked.
TPicture decodePng(std::span<const std::uint8_t> bytes);

// The CRC-32 of PNG chunks (and of zlib).
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

enum class TpixelByteOrder { rgba, bgra };
// A picture from four bytes a pixel, top row first.
TPicture pictureFromPixelBytes(unsigned width, unsigned height, std::span<const std::uint8_t> bytes,
                               TpixelByteOrder order);
} // namespace detail

} // namespace tolvirak
