#include "documentExport.h"

#include "textU.h"
#include "wordModel.h"
#include "wordUnits.h"

#include <charconv>

namespace tolvirak::wordsim {
namespace {

constexpr char16_t lineBreak = 0x000B;
constexpr char16_t pageBreak = 0x000C;

std::string escaped(std::u16string_view text) {
    std::string html;
    std::u16string plain; // encoded in one piece, so surrogate pairs stay whole
    auto put = [&](const char* entity) {
        html += encodeUtf8(plain);
        plain.clear();
        html += entity;
    };
    for (const char16_t unit : text) {
        switch (unit) {
        case u'&': put("&amp;"); break;
        case u'<': put("&lt;"); break;
        case u'>': put("&gt;"); break;
        case u'"': put("&quot;"); break;
        case u'\'': put("&#39;"); break;
        case lineBreak: put("<br>"); break;
        case pageBreak: put("<br style=\"page-break-before:always\">"); break;
        default: plain += unit;
        }
    }
    return html + encodeUtf8(plain);
}

std::string pointsText(float size) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, size);
    return std::string(buffer, result.ptr) + "pt";
}

std::string span(const TcharacterFormat& format, std::u16string_view text) {
    std::string html = "<span";
    if (format.rightToLeft) html += " dir=\"rtl\"";
    html += " style=\"font-family:" + escaped(format.fontName) +
            ";font-size:" + pointsText(format.size) + "\">";
    return html + escaped(text) + "</span>";
}

} // namespace

bool isKnownSaveFormat(int saveFormat) {
    return saveFormat >= wdFormatDocument && saveFormat <= wdFormatStrictOpenXMLDocument;
}

bool isHtmlSaveFormat(int saveFormat) {
    return saveFormat == wdFormatHTML || saveFormat == wdFormatFilteredHTML;
}

std::string plainTextFile(std::u16string_view storyText, int saveFormat) {
    std::u16string text;
    for (const char16_t unit : storyText) {
        if (unit == paragraphMark || unit == lineBreak) {
            text += u"\r\n";
        } else {
            text += unit;
        }
    }
    if (saveFormat != wdFormatUnicodeText) return encodeUtf8(text);
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string htmlFile(const TsimStory& story, std::u16string_view title, bool byteOrderMark) {
    std::string html = byteOrderMark ? "\xEF\xBB\xBF" : "";
    html += "<html>\r\n<head>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
            "<title>" +
            escaped(title) + "</title>\r\n</head>\r\n<body>\r\n";
    const std::u16string& text = story.text();
    int paragraphStart = 0;
    while (paragraphStart < story.length()) {
        const int mark = static_cast<int>(text.find(paragraphMark, paragraphStart));
        html += story.paragraphRightToLeft(paragraphStart) ? "<p dir=\"rtl\">" : "<p>";
        if (mark == paragraphStart) html += "&nbsp;";
        int runStart = paragraphStart;
        while (runStart < mark) {
            const TcharacterFormat format = story.format(runStart);
            int runEnd = runStart + 1;
            while (runEnd < mark && story.format(runEnd) == format)
                ++runEnd;
            html += span(format, std::u16string_view(text).substr(runStart, runEnd - runStart));
            runStart = runEnd;
        }
        html += "</p>\r\n";
        paragraphStart = mark + 1;
    }
    return html + "</body>\r\n</html>\r\n";
}

} // namespace tolvirak::wordsim
