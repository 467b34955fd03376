/*
 * Tests for decoding and saving PNG pictures: sample files from the build's test picture folder
 * are loaded by path and as bytes, and both must give the same pixels. Saved pictures must read
 * back unchanged. Every kind of bad input must raise EpictureError whose message names the kind.
 * Pixels are compared as 32-bit values with alpha in the top byte.
 */
#include "platform/forms/pngPictureU.h"
#include "tests/support/temporaryFolder.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace tolvirak {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::filesystem::path pictures = TOLVIRAK_TEST_PICTURES;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One 3 x 2 picture with opaque, half and fully transparent pixels, stored
// as true colour with alpha, as a palette with transparency, and interlaced.
TEST(PngPictureTest, DecodesEveryStorageToTheSamePixels) {
    for (const char* name : {"rgba.png", "palette.png", "interlaced.png"}) {
        SCOPED_TRACE(name);
        const TPicture picture = loadPngPicture(pictures / name);
        EXPECT_EQ(picture.Width, 3);
        EXPECT_EQ(picture.Height, 2);
        EXPECT_THAT(picture.pixels, ElementsAre(0xFFFF0000, 0xFF00FF00, 0x800000FF, //
                                                0xFFFFFFFF, 0xFF000000, 0x00000000));
        EXPECT_EQ(loadPngPicture(bytesOf(pictures / name)).pixels, picture.pixels);
    }
    // Sixteen-bit grey comes out as ordinary opaque black and white.
    const TPicture grey = loadPngPicture(pictures / "gray16.png");
    EXPECT_EQ(grey.Width, 2);
    EXPECT_EQ(grey.Height, 1);
    EXPECT_THAT(grey.pixels, ElementsAre(0xFF000000, 0xFFFFFFFF));
}

TEST(PngPictureTest, ReadsAFileWhosePathIsPersian) {
    const testing::TtemporaryFolder folder;
    const std::filesystem::path file = folder.path() / u"تصویر.png";
    std::filesystem::copy_file(pictures / "rgba.png", file);
    const TPicture picture = loadPngPicture(file);
    EXPECT_EQ(picture.Width, 3);
    EXPECT_EQ(picture.pixels.at(2), 0x800000FFu);
}

// Written pictures read back through the platform's decoder: a small one, and
// one whose rows need several deflate blocks.
TEST(PngPictureTest, SavedPicturesReadBackToTheSamePixels) {
    const testing::TtemporaryFolder folder;
    // One stored row is a filter byte plus 4 bytes a pixel. Width 3 gives 13 x 70 = 910 bytes,
    // which fit one uncompressed deflate block. Width 300 gives 1201 x 70 = 84,070 bytes, more
    // than the 65,535 a block holds, so the saver must split them.
    for (const int width : {3, 300}) {
        SCOPED_TRACE(width);
        TPicture picture;
        picture.Width = width;
        picture.Height = 70;
        for (int i = 0; i < width * 70; ++i) {
            // Multiplication binds before the shift, and the shift by 8 clears the product's top
            // byte. That leaves varied colour bits under an opaque alpha.
            picture.pixels.push_back(0xFF000000u |
                                     static_cast<std::uint32_t>(i) * 2654435761u >> 8);
        }
        // One half-transparent pixel makes the round trip prove that alpha is written too.
        picture.pixels.front() = 0x80123456;
        const std::filesystem::path file = folder.path() / "saved.png";
        savePngPicture(picture, file);
        EXPECT_EQ(loadPngPicture(file).pixels, picture.pixels);
    }
}

TEST(PngPictureTest, SavingRefusesAnEmptyPictureAndAnUnwritablePlace) {
    const testing::TtemporaryFolder folder;
    EXPECT_THROW(savePngPicture(TPicture{}, folder.path() / "empty.png"), EpictureError);
    const TPicture dot{1, 1, {0xFF000000}};
    EXPECT_THROW(savePngPicture(dot, folder.path() / "missing" / "dot.png"), EpictureError);
    // Neither failure leaves a file behind, not even the temporary one.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// "ten billion pixels" goes far past maximumPicturePixels, 2 to the 24th (16,777,216), so the size
// is refused with its own message. Files that are cut short or damaged are refused as not a PNG.
TEST(PngPictureTest, RefusesWhatIsNotAWholePngWithAClearError) {
    const testing::TtemporaryFolder folder;
    const struct {
        const char* what;
        std::filesystem::path file;
        const char* message;
    } cases[] = {
        {"missing file", pictures / "missing.png", "Picture file not found"},
        {"a folder", pictures, "Picture file not found"},
        {"empty file", folder.write("empty.png", ""), "Not a PNG picture"},
        {"text", folder.write("text.png", "<html>not a picture</html>"), "Not a PNG picture"},
        {"signature only", folder.write("signature.png", "\x89PNG\r\n\x1a\n"), "Not a PNG picture"},
        {"cut in half", pictures / "truncated.png", "Not a PNG picture"},
        {"damaged header", pictures / "badCrc.png", "Not a PNG picture"},
        {"ten billion pixels", pictures / "huge.png", "PNG picture too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            loadPngPicture(c.file);
            ADD_FAILURE() << "decoded";
        } catch (const EpictureError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
    // An empty byte span is refused as well.
    EXPECT_THROW(loadPngPicture(std::span<const std::uint8_t>{}), EpictureError);
}

TEST(PngPictureTest, AnImageSizedToItsPictureTakesTheDecodedSize) {
    TImage image(nullptr);
    image.setAutoSize(true);
    image.setPicture(loadPngPicture(pictures / "palette.png"));
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.Height(), 2);
}

} // namespace
} // namespace tolvirak
