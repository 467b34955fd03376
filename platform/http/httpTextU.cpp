#include "platform/http/httpClientU.h"
#include "platform/text/textU.h"

#include <algorithm>
#include <array>

namespace tolvirak {

EhttpError::EhttpError(ThttpFailure failure, const std::string& message, int status)
    : std::runtime_error(message), kind(failure), replyStatus(status) {}

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lowerAscii);
    return result;
}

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

// 0x80 to 0x9F of windows-1252; the five unassigned bytes keep their C1 code.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string decodeWindows1252(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80]
                                                   : static_cast<char16_t>(byte));
    }
    return text;
}

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::string charsetOfContentType(std::string_view contentType) {
    // Parameters follow the media type, each after a semicolon.
    std::size_t start = contentType.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = contentType.find(';', start + 1);
        const std::string_view parameter = trimmed(contentType.substr(
            start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            lowerCased(trimmed(parameter.substr(0, equals))) == "charset") {
            std::string_view value = trimmed(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return lowerCased(value);
        }
        start = end;
    }
    return {};
}

std::u16string decodeHttpBody(std::string_view bytes, std::string_view contentType) {
    const std::string charset = charsetOfContentType(contentType);
    if (charset.empty() || isOneOf(charset, {"utf-8", "utf8"})) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            bytes.remove_prefix(3);
        }
        auto text = decodeUtf8(bytes);
        if (!text) {
            throw EhttpError(ThttpFailure::undecodable, "The reply is not valid UTF-8");
        }
        return *std::move(text);
    }
    if (isOneOf(charset, {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "latin1",
                          "l1", "iso_8859-1", "us-ascii", "ascii"})) {
        return decodeWindows1252(bytes);
    }
    throw EhttpError(ThttpFailure::undecodable,
                     "The reply's character set \"" + charset + "\" is not supported");
}

} // namespace tolvirak
