#pragma once
// PNG files decoded into pictures: libpng on Linux, the Windows Imaging
// Component on Windows.

#include "platform/forms/controlsU.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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

// A PNG picture kept as the bytes of its file, which must outlive it (as
// data built into the program does), and decoded when it is first asked
// for: making what holds such pictures needs no decoder at hand (a process
// that only registers the library, a thread without the imaging component).
class TembeddedPngPicture {
public:
    // The empty picture.
    TembeddedPngPicture() = default;
    explicit TembeddedPngPicture(std::span<const std::uint8_t> bytes) : bytes(bytes) {}
    bool empty() const { return bytes.empty(); }
    // Decodes on the first call; throws EpictureError as loadPngPicture does.
    const TPicture& picture() const;

private:
    std::span<const std::uint8_t> bytes;
    mutable std::optional<TPicture> decoded;
};

// Writes picture as an RGBA PNG file (uncompressed deflate blocks), through a
// temporary file beside it, so a failure leaves no half-written file; throws
// EpictureError for an empty picture or a file that cannot be written.
void savePngPicture(const TPicture& picture, const std::filesystem::path& file);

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
