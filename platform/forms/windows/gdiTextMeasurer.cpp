// Text measured by GDI in a memory device context at 96 dots per inch, with
// the font family and size asked for, laid out as the Win32 toolkit draws it
// (TuniscribeLine).

#include "platform/forms/platformTextMeasurerU.h"
#include "platform/forms/windows/uniscribeLineU.h"

#include <string>

namespace tolvirak {

namespace {

class TgdiTextMeasurer final : public TtextMeasurer {
public:
    TgdiTextMeasurer() : context(CreateCompatibleDC(nullptr)) {
        if (context == nullptr) {
            throw EformError("Cannot create a device context to measure text");
        }
    }
    ~TgdiTextMeasurer() override { DeleteDC(context); }
    TgdiTextMeasurer(const TgdiTextMeasurer&) = delete;
    TgdiTextMeasurer& operator=(const TgdiTextMeasurer&) = delete;

    TtextExtent textExtent(const TFont& font, std::u16string_view text) override {
        const std::wstring face(font.Name.begin(), font.Name.end());
        HFONT handle = CreateFontW(
            -font.pixelHeight(), 0, 0, 0, font.Style.bold ? FW_BOLD : FW_NORMAL, font.Style.italic,
            font.Style.underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
            DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
        if (handle == nullptr) {
            throw EformError("Cannot create a font to measure text");
        }
        HGDIOBJ previous = SelectObject(context, handle);
        TEXTMETRICW metrics{};
        GetTextMetricsW(context, &metrics);
        const int width = TuniscribeLine(context, text).width();
        SelectObject(context, previous);
        DeleteObject(handle);
        return {width, static_cast<int>(metrics.tmHeight)};
    }

private:
    HDC context;
};

} // namespace

std::unique_ptr<TtextMeasurer> createPlatformTextMeasurer() {
    return std::make_unique<TgdiTextMeasurer>();
}

} // namespace tolvirak
