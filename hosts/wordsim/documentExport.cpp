/*
 * Turns a story into the bytes of a saved file. plainTextFile rewrites paragraph marks and line
 * breaks as CR LF and picks the encoding from the save format. htmlFile builds one UTF-16 page of
 * paragraphs, each split into spans of equal format, and encodes the page at the end. Both build
 * the text in UTF-16 first and turn it into bytes only at the last step, through the code-page
 * encoder, the UTF-8 encoder or the local little-endian writer.
 */
#include "hosts/wordsim/documentExport.h"

#include "hosts/wordsim/wordUnits.h"
#include "platform/locale/codePageU.h"
#include "platform/text/textU.h"
#include "word/wordModel.h"

#include <charconv>

namespace tolvirak::wordsim {
namespace {

constexpr char16_t lineBreak = 0x000B;
constexpr char16_t pageBreak = 0x000C;

// Escapes the five characters that are markup in HTML text and attributes. A line break becomes
// <br>, and a page break becomes a <br> that starts a new printed page. Every other unit is copied
// as it is, surrogates included.
std::u16string escaped(std::u16string_view text) {
    std::u16string html;
    for (const char16_t unit : text) {
        switch (unit) {
        case u'&': html += u"&amp;"; break;
        case u'<': html += u"&lt;"; break;
        case u'>': html += u"&gt;"; break;
        case u'"': html += u"&quot;"; break;
        case u'\'': html += u"&#39;"; break;
        case lineBreak: html += u"<br>"; break;
        case pageBreak: html += u"<br style=\"page-break-before:always\">"; break;
        default: html += unit;
        }
    }
    return html;
}

// Widens each byte to one UTF-16 unit, so it only suits ASCII input such as numbers and fixed
// names.
std::u16string ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Starts with the byte-order mark FF FE, then writes each unit low byte first: u'A' (0x0041)
// becomes 41 00.
std::string utf16LittleEndian(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// What the meta element names for an encoding, as Word writes it.
std::u16string charsetName(ThtmlEncoding encoding, int ansiCodePage) {
    switch (encoding) {
    case ThtmlEncoding::utf8WithByteOrderMark: return u"utf-8";
    case ThtmlEncoding::utf16LittleEndian: return u"unicode";
    case ThtmlEncoding::ansiCodePage: break;
    }
    // Reached only for the ANSI code page: 1256, for example, gives "windows-1256".
    return ascii("windows-" + std::to_string(ansiCodePage));
}

std::u16string pointsText(float size) {
    char buffer[32];
    // to_chars without a format writes the shortest text that reads back as the same float, so
    // 12.0f gives "12pt" and 10.5f gives "10.5pt".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, size);
    return ascii(std::string_view(buffer, result.ptr - buffer)) + u"pt";
}

std::u16string span(const TcharacterFormat& format, std::u16string_view text) {
    std::u16string html = u"<span";
    if (format.rightToLeft) html += u" dir=\"rtl\"";
    html += u" style=\"font-family:" + escaped(format.fontName) +
            u";font-size:" + pointsText(format.size) + u"\">";
    return html + escaped(text) + u"</span>";
}

} // namespace

// The known save formats form one consecutive range of values, from wdFormatDocument to
// wdFormatStrictOpenXMLDocument inclusive.
bool isKnownSaveFormat(int saveFormat) {
    return saveFormat >= wdFormatDocument && saveFormat <= wdFormatStrictOpenXMLDocument;
}

bool isHtmlSaveFormat(int saveFormat) {
    return saveFormat == wdFormatHTML || saveFormat == wdFormatFilteredHTML;
}

std::string plainTextFile(std::u16string_view storyText, int saveFormat, int ansiCodePage) {
    std::u16string text;
    for (const char16_t unit : storyText) {
        // Paragraph marks and line breaks both become CR LF; a page break and every other unit
        // pass through unchanged.
        if (unit == paragraphMark || unit == lineBreak) {
            text += u"\r\n";
        } else {
            text += unit;
        }
    }
    switch (saveFormat) {
    case wdFormatUnicodeText: return utf16LittleEndian(text);
    case wdFormatText:
    case wdFormatTextLineBreaks:
    case wdFormatDOSText:
    case wdFormatDOSTextLineBreaks: return encodeCodePage(text, ansiCodePage);
    default: return encodeUtf8(text);
    }
}

std::string htmlFile(const TsimStory& story, std::u16string_view title, ThtmlEncoding encoding,
                     int ansiCodePage) {
    std::u16string html = u"<html>\r\n<head>\r\n"
                          u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
                          charsetName(encoding, ansiCodePage) + u"\">\r\n<title>" +
                          escaped(title) + u"</title>\r\n</head>\r\n<body>\r\n";
    const std::u16string& text = story.text();
    int paragraphStart = 0;
    // Each pass handles one paragraph, from paragraphStart up to the next paragraph mark, and the
    // next pass starts just behind that mark.
    while (paragraphStart < story.length()) {
        const int mark = static_cast<int>(text.find(paragraphMark, paragraphStart));
        html += story.paragraphRightToLeft(paragraphStart) ? u"<p dir=\"rtl\">" : u"<p>";
        // An empty paragraph gets &nbsp; so that it still takes up a line in the page.
        if (mark == paragraphStart) html += u"&nbsp;";
        int runStart = paragraphStart;
        while (runStart < mark) {
            const TcharacterFormat format = story.format(runStart);
            int runEnd = runStart + 1;
            // A run grows while the next unit has an equal format. For "abc" where only "c" has
            // another font, the paragraph gets two spans, "ab" and "c".
            while (runEnd < mark && story.format(runEnd) == format)
                ++runEnd;
            html += span(format, std::u16string_view(text).substr(runStart, runEnd - runStart));
            runStart = runEnd;
        }
        html += u"</p>\r\n";
        paragraphStart = mark + 1;
    }
    html += u"</body>\r\n</html>\r\n";
    // Only here does the UTF-16 page become bytes; UTF-8 gets EF BB BF in front, and UTF-16 gets
    // its mark from utf16LittleEndian.
    switch (encoding) {
    case ThtmlEncoding::utf8WithByteOrderMark: return "\xEF\xBB\xBF" + encodeUtf8(html);
    case ThtmlEncoding::utf16LittleEndian: return utf16LittleEndian(html);
    case ThtmlEncoding::ansiCodePage: break;
    }
    // A character that the code page lacks becomes a character reference.
    return encodeCodePage(html, ansiCodePage,
                          [](char32_t codePoint) { return "&#" + std::to_string(codePoint) + ";"; });
}

} // namespace tolvirak::wordsim
