/*
 * Turns a reply's bytes into UTF-16 text, and defines EhttpError's constructor.
 * charsetOfContentType picks the charset parameter out of a Content-Type value, and
 * codePageOfCharset looks that name up in a fixed table of aliases. decodeHttpBody combines the
 * two, defaulting to UTF-8, and turns code-page failures into EhttpError.
 */
#include "platform/http/httpClientU.h"
#include "platform/locale/codePageU.h"
#include "platform/text/textU.h"

#include <algorithm>
#include <array>

namespace tolvirak {

EhttpError::EhttpError(ThttpFailure failure, const std::string& message, int status)
    : std::runtime_error(message), kind(failure), replyStatus(status) {}

namespace {

// Only ASCII letters are folded, so the result does not depend on the current locale.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lowerAscii);
    return result;
}

// Strips only spaces and tabs from both ends; an all-blank text becomes empty.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Character set names as replies declare them (lower case) and their code
// pages. The windows-1252 family is read as browsers read it.
struct Tcharset {
    std::string_view name;
    int codePage;
};
// Searched linearly for an exact match of the lowered name; no name appears twice, so the order
// does not matter. Latin-1 and ASCII names map to 1252, so their bytes decode by the 1252 table.
constexpr Tcharset charsets[] = {
    {"utf-8", codePageUtf8},
    {"utf8", codePageUtf8},
    {"unicode-1-1-utf-8", codePageUtf8},
    {"utf-16", codePageUtf16LittleEndian},
    {"utf-16le", codePageUtf16LittleEndian},
    {"utf-16be", codePageUtf16BigEndian},
    {"windows-1252", 1252},
    {"cp1252", 1252},
    {"x-cp1252", 1252},
    {"iso-8859-1", 1252},
    {"iso8859-1", 1252},
    {"iso_8859-1", 1252},
    {"latin1", 1252},
    {"l1", 1252},
    {"us-ascii", 1252},
    {"ascii", 1252},
    {"windows-1250", 1250},
    {"cp1250", 1250},
    {"x-cp1250", 1250},
    {"windows-1251", 1251},
    {"cp1251", 1251},
    {"x-cp1251", 1251},
    {"windows-1253", 1253},
    {"cp1253", 1253},
    {"x-cp1253", 1253},
    {"windows-1254", 1254},
    {"cp1254", 1254},
    {"x-cp1254", 1254},
    {"windows-1255", 1255},
    {"cp1255", 1255},
    {"x-cp1255", 1255},
    {"windows-1256", 1256},
    {"cp1256", 1256},
    {"x-cp1256", 1256},
    {"windows-1257", 1257},
    {"cp1257", 1257},
    {"x-cp1257", 1257},
    {"windows-1258", 1258},
    {"cp1258", 1258},
    {"x-cp1258", 1258},
    {"windows-874", 874},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"arabic", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-9", 28599},
    {"iso-8859-13", 28603},
    {"iso-8859-15", 28605},
    {"koi8-r", 20866},
    {"koi8-u", 21866},
    {"ibm866", 866},
    {"cp866", 866},
    {"shift_jis", 932},
    {"gbk", 936},
    {"gb2312", 936},
    {"euc-kr", 949},
    {"big5", 950},
};

} // namespace

std::string charsetOfContentType(std::string_view contentType) {
    // Parameters follow the media type, each after a semicolon.
    std::size_t start = contentType.find(';');
    // Each pass takes the text from just after one semicolon to the next one or the end, and the
    // first parameter named charset wins. For example, `text/html; Charset = "UTF-8"` yields the
    // parameter `Charset = "UTF-8"`, the name charset, and the value utf-8 once the quotes are
    // dropped and the value lowered.
    while (start != std::string_view::npos) {
        const std::size_t end = contentType.find(';', start + 1);
        const std::string_view parameter = trimmed(contentType.substr(
            start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            lowerCased(trimmed(parameter.substr(0, equals))) == "charset") {
            std::string_view value = trimmed(parameter.substr(equals + 1));
            // Quotes are removed only as a matching pair; a lone quote stays, and the name then
            // matches nothing in the table.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return lowerCased(value);
        }
        start = end;
    }
    // No semicolon, or no charset parameter, gives empty, which decodeHttpBody reads as UTF-8.
    return {};
}

int codePageOfCharset(std::string_view charset) {
    // For example, "ISO-8859-1" becomes iso-8859-1 and gives 1252, while "utf-32" is not in the
    // table and gives 0.
    const std::string name = lowerCased(charset);
    for (const auto& [known, codePage] : charsets) {
        if (known == name) {
            return codePage;
        }
    }
    return 0;
}

std::u16string decodeHttpBody(std::string_view bytes, std::string_view contentType) {
    const std::string charset = charsetOfContentType(contentType);
    // A declared but unknown name yields 0 and fails here before any byte is decoded; an empty
    // name never reaches the table.
    const int codePage = charset.empty() ? codePageUtf8 : codePageOfCharset(charset);
    if (codePage == 0) {
        throw EhttpError(ThttpFailure::undecodable,
                         "The reply's character set \"" + charset + "\" is not supported");
    }
    try {
        if (codePage == codePageUtf16LittleEndian || codePage == codePageUtf16BigEndian) {
            // A byte-order mark wins over the order that the name gives.
            return decodeTextWithByteOrderMark(bytes, codePage);
        }
        // Only UTF-8 drops a mark here; for the other single-byte code pages, those bytes are kept
        // and decoded as text.
        if (codePage == codePageUtf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            bytes.remove_prefix(3);
        }
        return decodeCodePage(bytes, codePage);
    } catch (const EcodePageError& error) {
        throw EhttpError(ThttpFailure::undecodable,
                         "The reply is not valid text in " +
                             (charset.empty() ? std::string("UTF-8") : charset) + ": " +
                             error.what());
    }
}

} // namespace tolvirak
