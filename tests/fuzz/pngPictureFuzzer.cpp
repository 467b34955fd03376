// Decoding any bytes as a PNG picture: either a whole picture within the
// size limit, the same each time, or EpictureError; never anything else. The
// bytes are decoded as they are and again with every chunk's checksum made
// right, so that mutations reach the platform's decoder behind the check.
#include "platform/forms/pngPictureU.h"
#include "tests/fuzz/fuzzSupport.h"

#include <string>
#include <vector>

namespace {

using namespace tolvirak;
using tolvirak::fuzz::check;

void checkDecoding(std::span<const std::uint8_t> bytes) {
    TPicture picture;
    try {
        picture = loadPngPicture(bytes);
    } catch (const EpictureError& error) {
        check(std::string(error.what()).find("PNG picture") != std::string::npos,
              std::string("the error does not say what failed: ") + error.what());
        return;
    }
    check(picture.Width > 0 && picture.Height > 0, "a decoded picture without pixels");
    const std::size_t pixels =
        static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height);
    check(pixels <= maximumPicturePixels, "a picture over the size limit was decoded");
    check(picture.pixels.size() == pixels, "the pixels do not fill the picture");
    check(loadPngPicture(bytes).pixels == picture.pixels, "the same bytes decoded differently");
}

// The bytes with the checksum of every whole chunk after the signature set right.
std::vector<std::uint8_t> withRightChecksums(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> repaired(bytes.begin(), bytes.end());
    std::size_t at = 8;
    while (repaired.size() >= at + 12) {
        const std::size_t length = std::size_t{repaired[at]} << 24 |
                                   std::size_t{repaired[at + 1]} << 16 |
                                   std::size_t{repaired[at + 2]} << 8 | repaired[at + 3];
        if (length > repaired.size() - at - 12) {
            break;
        }
        const std::uint32_t crc =
            detail::crc32(std::span<const std::uint8_t>(repaired).subspan(at + 4, length + 4));
        for (int i = 0; i < 4; ++i) {
            repaired[at + 8 + length + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        at += length + 12;
    }
    return repaired;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    checkDecoding(bytes);
    checkDecoding(withRightChecksums(bytes));
    return 0;
}
