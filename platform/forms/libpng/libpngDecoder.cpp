// PNG decoding with libpng's simplified reading interface.
#include "platform/forms/pngPictureU.h"

#include <png.h>
#include <string>
#include <vector>

namespace tolvirak::detail {

TPicture decodePng(std::span<const std::uint8_t> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // On failure libpng frees the image itself and leaves its message.
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        throw EpictureError(std::string("Not a PNG picture: ") + image.message);
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        throw EpictureError(std::string("Not a PNG picture: ") + image.message);
    }
    return pictureFromPixelBytes(image.width, image.height, rgba, TpixelByteOrder::rgba);
}

} // namespace tolvirak::detail
