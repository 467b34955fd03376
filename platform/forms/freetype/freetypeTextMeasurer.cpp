// Text measured by shaping it with HarfBuzz over a FreeType face. Every
// family is measured with the one font file the build found (a font with
// Arabic-script glyphs), at the font's size in points at 96 dots per inch.

#include "platform/forms/platformTextMeasurerU.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cstdint>
#include <hb-ft.h>
#include <hb.h>
#include <string>

#ifndef TOLVIRAK_MEASURING_FONT
#error "TOLVIRAK_MEASURING_FONT must name the font file to measure with"
#endif

namespace tolvirak {

namespace {

class TfreetypeTextMeasurer final : public TtextMeasurer {
public:
    explicit TfreetypeTextMeasurer(const std::string& fontFile) {
        // A failed start throws before anything exists that would need releasing.
        if (FT_Init_FreeType(&library) != 0) {
            throw EformError("Cannot start FreeType to measure text");
        }
        // The destructor does not run when a constructor throws, so the library started above is
        // released here before throwing.
        if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) {
            FT_Done_FreeType(library);
            throw EformError("Cannot open the font \"" + fontFile + "\" to measure text");
        }
        // This is only a starting size; textExtent sets the size again on every call.
        FT_Set_Pixel_Sizes(face, 0, 11);
        // HarfBuzz takes its own reference on the face, which is why the destructor destroys the
        // shaper before it releases the face and then the library.
        shaper = hb_ft_font_create_referenced(face);
    }
    ~TfreetypeTextMeasurer() override {
        hb_font_destroy(shaper);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    TfreetypeTextMeasurer(const TfreetypeTextMeasurer&) = delete;
    TfreetypeTextMeasurer& operator=(const TfreetypeTextMeasurer&) = delete;

    TtextExtent textExtent(const TFont& font, std::u16string_view text) override {
        // A zero or negative pixel height is measured at 1 pixel, because FreeType is not given a
        // zero size.
        const int pixels = std::max(1, font.pixelHeight());
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
        // HarfBuzz must pick up the face's new size, or it would shape at the previous call's
        // scale.
        hb_ft_font_changed(shaper);

        TtextExtent extent;
        const FT_Size_Metrics& metrics = face->size->metrics;
        // FreeType metrics are in 1/64 pixel, and the descender is negative, so the subtraction
        // adds it; adding 63 rounds up, e.g. 900/64 gives (900+63)/64 = 15.
        extent.height = static_cast<int>((metrics.ascender - metrics.descender + 63) / 64);
        // For empty text only the height is set and no shaping is done.
        if (text.empty()) {
            return extent;
        }
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(text.data()),
                            static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        // Direction, script and language are guessed from the text itself, so right-to-left runs
        // are shaped as such.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(shaper, buffer, nullptr, 0);
        unsigned int count = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        long advance = 0;
        // The width is the sum of the glyph advances, in the same 1/64-pixel units as the size
        // metrics.
        for (unsigned int i = 0; i < count; ++i) {
            advance += positions[i].x_advance;
        }
        hb_buffer_destroy(buffer);
        // Rounded up to whole pixels, e.g. an advance of 1000 gives 16.
        extent.width = static_cast<int>((advance + 63) / 64);
        return extent;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;
};

} // namespace

std::unique_ptr<TtextMeasurer> createPlatformTextMeasurer() {
    return std::make_unique<TfreetypeTextMeasurer>(TOLVIRAK_MEASURING_FONT);
}

} // namespace tolvirak
