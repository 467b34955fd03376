/*
 * Builds the line's layout once, in the constructor, and keeps it for width() and draw(). layOut
 * itemizes the text, orders the items visually, then shapes and places each item into a Trun whose
 * advances are replaced by GDI's. If any step fails, the runs are dropped and ScriptStringAnalyse
 * with font fallback lays out the whole line instead. After construction at most one of runs and
 * fallback holds a layout, and draw paints it with the script cache that shaping filled.
 */
#include "platform/forms/windows/uniscribeLineU.h"

#include <numeric>

namespace tolvirak {

TuniscribeLine::TuniscribeLine(HDC context, std::u16string_view line, bool rightToLeft)
    : context(context), text(line.begin(), line.end()) {
    // An empty line keeps width 0 and draws nothing; layOut returning true means every run was
    // shaped and placed.
    if (text.empty() || layOut(rightToLeft)) {
        return;
    }
    // A failed layOut can leave the runs shaped before the failing step; they are dropped so that
    // draw does not paint them beside the fallback.
    runs.clear();
    const int length = static_cast<int>(text.size());
    const DWORD flags = SSA_GLYPHS | SSA_FALLBACK | (rightToLeft ? SSA_RTL : 0);
    if (ScriptStringAnalyse(context, text.c_str(), length, length * 3 / 2 + 16, -1, flags, 0,
                            nullptr, nullptr, nullptr, nullptr, nullptr, &fallback) != S_OK) {
        fallback = nullptr;
        return;
    }
    if (const SIZE* size = ScriptString_pSize(fallback)) {
        extent = static_cast<int>(size->cx);
    }
}

// The cache is filled by shaping and placing and used again by every draw, so it is freed only
// here.
TuniscribeLine::~TuniscribeLine() {
    if (fallback != nullptr) {
        ScriptStringFree(&fallback);
    }
    ScriptFreeCache(&cache);
}

bool TuniscribeLine::layOut(bool rightToLeft) {
    const int length = static_cast<int>(text.size());
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    state.uBidiLevel = rightToLeft ? 1 : 0;
    // There is at most one item per character, plus the closing item whose iCharPos marks where
    // the last item ends; the run length below reads items[logical + 1].
    std::vector<SCRIPT_ITEM> items(text.size() + 1);
    int count = 0;
    if (ScriptItemize(text.c_str(), length, static_cast<int>(items.size()) - 1, &control, &state,
                      items.data(), &count) != S_OK) {
        return false;
    }
    std::vector<BYTE> levels(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        levels[i] = static_cast<BYTE>(items[i].a.s.uBidiLevel);
    }
    // visualToLogical[v] is the logical item drawn at visual position v: for two right-to-left
    // items with levels {1, 1} it is {1, 0}, so the second item is drawn leftmost.
    std::vector<int> visualToLogical(static_cast<std::size_t>(count));
    if (ScriptLayout(count, levels.data(), visualToLogical.data(), nullptr) != S_OK) {
        return false;
    }
    for (const int logical : visualToLogical) {
        const SCRIPT_ITEM& item = items[static_cast<std::size_t>(logical)];
        const int start = item.iCharPos;
        const int characters = items[static_cast<std::size_t>(logical) + 1].iCharPos - start;
        Trun run;
        run.analysis = item.a;
        run.glyphs.resize(static_cast<std::size_t>(characters) * 3 / 2 + 16);
        std::vector<WORD> clusters(static_cast<std::size_t>(characters));
        std::vector<SCRIPT_VISATTR> attributes(run.glyphs.size());
        int glyphCount = 0;
        if (ScriptShape(context, &cache, text.c_str() + start, characters,
                        static_cast<int>(run.glyphs.size()), &run.analysis, run.glyphs.data(),
                        clusters.data(), attributes.data(), &glyphCount) != S_OK) {
            return false;
        }
        run.glyphs.resize(static_cast<std::size_t>(glyphCount));
        run.advances.resize(run.glyphs.size());
        run.offsets.resize(run.glyphs.size());
        ABC abc{};
        if (ScriptPlace(context, &cache, run.glyphs.data(), glyphCount, attributes.data(),
                        &run.analysis, run.advances.data(), run.offsets.data(), &abc) != S_OK) {
            return false;
        }
        // Each glyph that moves the pen moves it as far as GDI draws it.
        for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
            GLYPHMETRICS metrics{};
            const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
            // Zero advances, of glyphs that do not move the pen, stay zero, and a glyph GDI cannot
            // measure keeps ScriptPlace's advance.
            if (run.advances[g] != 0 &&
                GetGlyphOutlineW(context, run.glyphs[g], GGO_GLYPH_INDEX | GGO_BITMAP, &metrics, 0,
                                 nullptr, &identity) != GDI_ERROR) {
                run.advances[g] = metrics.gmCellIncX;
            }
        }
        run.width = std::accumulate(run.advances.begin(), run.advances.end(), 0);
        extent += run.width;
        runs.push_back(std::move(run));
    }
    return true;
}

void TuniscribeLine::draw(int x, int y, const RECT* clip) const {
    // Both place the line by its left edge and top.
    const UINT previousAlign = SetTextAlign(context, TA_LEFT | TA_TOP);
    const UINT options = clip != nullptr ? ETO_CLIPPED : 0;
    if (fallback != nullptr) {
        ScriptStringOut(fallback, x, y, options, clip, 0, 0, FALSE);
    }
    // Runs are in visual order, so each starts where the previous one's advances ended; drawing
    // with the stored advances makes the drawn width equal width().
    for (const Trun& run : runs) {
        ScriptTextOut(context, &cache, x, y, options, clip, &run.analysis, nullptr, 0,
                      run.glyphs.data(), static_cast<int>(run.glyphs.size()), run.advances.data(),
                      nullptr, run.offsets.data());
        x += run.width;
    }
    SetTextAlign(context, previousAlign);
}

} // namespace tolvirak
