#include "uniscribeLineU.h"

namespace tolvirak {

TuniscribeLine::TuniscribeLine(HDC context, std::u16string_view line, bool rightToLeft)
    : context(context), text(line.begin(), line.end()) {
    if (text.empty()) {
        return;
    }
    const int length = static_cast<int>(text.size());
    const DWORD flags = SSA_GLYPHS | SSA_FALLBACK | (rightToLeft ? SSA_RTL : 0);
    if (ScriptStringAnalyse(context, text.c_str(), length, length * 3 / 2 + 16, -1, flags, 0,
                            nullptr, nullptr, nullptr, nullptr, nullptr, &analysis) == S_OK) {
        if (const SIZE* size = ScriptString_pSize(analysis)) {
            extent = static_cast<int>(size->cx);
        }
        return;
    }
    analysis = nullptr;
    std::vector<INT> ends(text.size());
    SIZE size{};
    INT fit = 0;
    if (GetTextExtentExPointW(context, text.c_str(), length, 0, &fit, ends.data(), &size)) {
        advances.resize(ends.size());
        for (std::size_t i = 0; i < ends.size(); ++i) {
            advances[i] = ends[i] - (i == 0 ? 0 : ends[i - 1]);
        }
        extent = static_cast<int>(size.cx);
    }
}

TuniscribeLine::~TuniscribeLine() {
    if (analysis != nullptr) {
        ScriptStringFree(&analysis);
    }
}

void TuniscribeLine::draw(int x, int y, const RECT* clip) const {
    if (text.empty()) {
        return;
    }
    // Both place the line by its left edge and top.
    const UINT previousAlign = SetTextAlign(context, TA_LEFT | TA_TOP);
    const UINT options = clip != nullptr ? ETO_CLIPPED : 0;
    if (analysis != nullptr) {
        ScriptStringOut(analysis, x, y, options, clip, 0, 0, FALSE);
    } else if (!advances.empty()) {
        ExtTextOutW(context, x, y, options, clip, text.c_str(), static_cast<UINT>(text.size()),
                    advances.data());
    }
    SetTextAlign(context, previousAlign);
}

} // namespace tolvirak
