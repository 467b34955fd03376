/*
 * Reads and writes pictures as PNG. Loading checks the signature, then walks every chunk up to
 * IEND, verifying lengths, checksums, the header's place and the pixel count. Only then does it
 * hand the bytes to the platform decoder, and file loading adds size checks and the file name to
 * errors. Saving builds an uncompressed RGBA PNG in memory from stored deflate blocks. It writes
 * this to a ".part" file and renames it over the target. crc32 is shared by the check and the
 * writer. pictureFromPixelBytes turns decoded bytes into packed pixels, and embedded pictures are
 * decoded on first use and cached.
 */
#include "platform/forms/pngPictureU.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace tolvirak {

namespace {

constexpr std::array<std::uint8_t, 8> pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its integers most significant byte first.
std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Every chunk whole and with its checksum, up to and with IEND, and the size
// in the header within the limit: the decoders differ in what they let pass,
// so it is checked here once.
void checkChunks(std::span<const std::uint8_t> bytes) {
    // The walk starts after the signature, which the caller has already checked.
    std::size_t at = pngSignature.size();
    for (bool first = true;; first = false) {
        // Every chunk needs 12 bytes besides its data: length, type and checksum. The subtraction
        // cannot wrap, because each step keeps at within the bytes.
        if (bytes.size() - at < 12) {
            throw EpictureError("Not a PNG picture: the data ends inside a chunk");
        }
        const std::uint32_t length = bigEndian32(&bytes[at]);
        // The length is compared with what remains, not added to at, so a huge length cannot
        // overflow the sum.
        if (length > bytes.size() - at - 12) {
            throw EpictureError("Not a PNG picture: the data ends inside a chunk");
        }
        // The checksum covers the type and the data but not the length.
        const auto typeAndData = bytes.subspan(at + 4, std::size_t{length} + 4);
        if (detail::crc32(typeAndData) != bigEndian32(&bytes[at + 8 + length])) {
            throw EpictureError("Not a PNG picture: a chunk's checksum is wrong");
        }
        // std::equal reads only four bytes, so the literal's terminating zero is not compared.
        const bool isHeader = std::equal(typeAndData.begin(), typeAndData.begin() + 4, "IHDR");
        // IHDR must be the first chunk and only the first, so a second header later also fails;
        // its data must be exactly 13 bytes.
        if (first != isHeader || (isHeader && length != 13)) {
            throw EpictureError("Not a PNG picture: the header chunk is missing or misplaced");
        }
        if (isHeader) {
            const std::uint32_t width = bigEndian32(&bytes[at + 8]);
            const std::uint32_t height = bigEndian32(&bytes[at + 12]);
            // The product is taken in 64 bits so that, e.g., 65536 x 65536 does not wrap to 0 in
            // 32 bits.
            if (width == 0 || height == 0 || std::uint64_t{width} * height > maximumPicturePixels) {
                throw EpictureError("PNG picture too large or empty: " + std::to_string(width) +
                                    " x " + std::to_string(height) + " pixels");
            }
        }
        // The walk ends only at IEND or by throwing, and bytes after IEND are not looked at.
        if (std::equal(typeAndData.begin(), typeAndData.begin() + 4, "IEND")) {
            return;
        }
        at += std::size_t{length} + 12;
    }
}

// The UTF-8 bytes are copied as they are into a std::string for messages.
std::string displayName(const std::filesystem::path& file) {
    const std::u8string name = file.u8string();
    return {name.begin(), name.end()};
}

} // namespace

TPicture loadPngPicture(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < pngSignature.size() ||
        !std::equal(pngSignature.begin(), pngSignature.end(), bytes.begin())) {
        throw EpictureError("Not a PNG picture: the bytes lack the PNG signature");
    }
    // The chunks are checked here, before decoding, so every decoder sees only data that passed
    // the same checks.
    checkChunks(bytes);
    return detail::decodePng(bytes);
}

TPicture loadPngPicture(const std::filesystem::path& file) {
    std::error_code error;
    // With the error_code overload, a path that cannot be checked is reported as not found instead
    // of throwing.
    if (!std::filesystem::is_regular_file(file, error)) {
        throw EpictureError("Picture file not found: " + displayName(file));
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // The size limit is checked before the buffer is allocated.
    if (error || size > maximumPictureFileBytes) {
        throw EpictureError("Picture file too large or unreadable: " + displayName(file));
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()))) {
        throw EpictureError("Picture file cannot be read: " + displayName(file));
    }
    // A load failure is thrown again with the file name appended, keeping the EpictureError type.
    try {
        return loadPngPicture(bytes);
    } catch (const EpictureError& failure) {
        throw EpictureError(std::string(failure.what()) + " (" + displayName(file) + ")");
    }
}

namespace {

void appendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The checksum starts at typeAt, so it covers the type and data just appended but not the length.
void appendChunk(std::vector<std::uint8_t>& out, const char* type,
                 std::span<const std::uint8_t> data) {
    appendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    appendBigEndian32(out, detail::crc32(std::span(out).subspan(typeAt)));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<std::uint8_t> storedZlib(std::span<const std::uint8_t> data) {
    // The do-while writes one final empty block even for empty data, so the stream stays well
    // formed.
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(data.size() - at, 65535);
        const bool last = at + length == data.size();
        // The first byte of each block is 1 only for the final one. LEN follows little-endian,
        // then its complement NLEN; e.g. 65536 bytes give a non-final block of 65535 and a final
        // block of 1.
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < data.size());
    // The stream ends with the Adler-32 of the uncompressed data, stored big-endian.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian32(out, b << 16 | a);
    return out;
}

} // namespace

void savePngPicture(const TPicture& picture, const std::filesystem::path& file) {
    // Both sides must be positive and the pixel count must equal width times height, or the rows
    // below would be cut short.
    if (picture.Width <= 0 || picture.Height <= 0 ||
        picture.pixels.size() != std::size_t(picture.Width) * std::size_t(picture.Height)) {
        throw EpictureError("Cannot write an empty or incomplete picture to " + displayName(file));
    }
    std::vector<std::uint8_t> rows;
    // Reserves four bytes per pixel plus one filter byte per row.
    rows.reserve(picture.pixels.size() * 4 + std::size_t(picture.Height));
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        if (i % std::size_t(picture.Width) == 0) {
            rows.push_back(0); // no filter
        }
        const std::uint32_t pixel = picture.pixels[i];
        // Pixels are packed with alpha in the top byte, then red, green and blue, as
        // pictureFromPixelBytes builds them; they are written as R, G, B, A.
        for (const int shift : {16, 8, 0, 24}) {
            rows.push_back(static_cast<std::uint8_t>(pixel >> shift));
        }
    }
    std::vector<std::uint8_t> header;
    appendBigEndian32(header, static_cast<std::uint32_t>(picture.Width));
    appendBigEndian32(header, static_cast<std::uint32_t>(picture.Height));
    // The three zeros are the compression method, the filter method and no interlace.
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA
    std::vector<std::uint8_t> bytes(pngSignature.begin(), pngSignature.end());
    appendChunk(bytes, "IHDR", header);
    appendChunk(bytes, "IDAT", storedZlib(rows));
    appendChunk(bytes, "IEND", {});

    // Writing beside the target and then renaming means a failed write leaves any existing file
    // untouched.
    std::filesystem::path temporary = file;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // A failed write removes the partial temporary file; an error from that removal is
        // ignored.
        if (!out.flush()) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw EpictureError("Cannot write the picture file " + displayName(file));
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        // The removal reuses error, and its outcome does not change the exception thrown.
        std::filesystem::remove(temporary, error);
        throw EpictureError("Cannot write the picture file " + displayName(file));
    }
}

namespace detail {

// The standard CRC-32 that PNG uses, driven by a 256-entry table built once, on the first call.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> result{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            result[n] = c;
        }
        return result;
    }();
    // The register starts all ones and is inverted at the end.
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t byte : bytes) {
        c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// bytes must hold at least 4 x width x height bytes. order decides whether red is byte 0 or byte
// 2, with green always at 1 and alpha at 3; e.g. RGBA bytes {10,20,30,40} give 0x280A141E.
TPicture pictureFromPixelBytes(unsigned width, unsigned height, std::span<const std::uint8_t> bytes,
                               TpixelByteOrder order) {
    const std::size_t red = order == TpixelByteOrder::rgba ? 0 : 2;
    const std::size_t blue = 2 - red;
    TPicture picture;
    picture.Width = static_cast<int>(width);
    picture.Height = static_cast<int>(height);
    picture.pixels.resize(std::size_t{width} * height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::uint8_t* p = &bytes[4 * i];
        picture.pixels[i] = std::uint32_t{p[3]} << 24 | std::uint32_t{p[red]} << 16 |
                            std::uint32_t{p[1]} << 8 | p[blue];
    }
    return picture;
}

} // namespace detail

// The first call decodes and caches the picture, and empty bytes give a default picture. If
// decoding throws, nothing is cached and the next call tries again.
const TPicture& TembeddedPngPicture::picture() const {
    if (!decoded) {
        decoded = bytes.empty() ? TPicture{} : loadPngPicture(bytes);
    }
    return *decoded;
}

} // namespace tolvirak
