// Text measured by GDI in a memory device context at 96 dots per inch, with
// the font family and size asked for. The width is that of the text as
// Uniscribe lays it out, Arabic letters joined: Wine's GetTextExtentPoint32
// adds up the unjoined letters, which are much wider.

#include "platform/forms/platformTextMeasurerU.h"

#include <string>
#include <windows.h>
// After windows.h, which it needs.
#include <usp10.h>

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
        SIZE size{};
        if (!text.empty()) {
            size = laidOutExtent(reinterpret_cast<const wchar_t*>(text.data()),
                                 static_cast<int>(text.size()));
        }
        SelectObject(context, previous);
        DeleteObject(handle);
        return {static_cast<int>(size.cx), static_cast<int>(metrics.tmHeight)};
    }

private:
    SIZE laidOutExtent(const wchar_t* text, int length) const {
        SIZE size{};
        SCRIPT_STRING_ANALYSIS analysis = nullptr;
        if (ScriptStringAnalyse(context, text, length, length * 3 / 2 + 16, -1,
                                SSA_GLYPHS | SSA_FALLBACK, 0, nullptr, nullptr, nullptr, nullptr,
                                nullptr, &analysis) == S_OK) {
            if (const SIZE* laidOut = ScriptString_pSize(analysis)) {
                size = *laidOut;
            }
            ScriptStringFree(&analysis);
            return size;
        }
        GetTextExtentPoint32W(context, text, length, &size);
        return size;
    }

    HDC context;
};

} // namespace

std::unique_ptr<TtextMeasurer> createPlatformTextMeasurer() {
    return std::make_unique<TgdiTextMeasurer>();
}

} // namespace tolvirak
