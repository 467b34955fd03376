/*
 * Checks once, after a timer delay, whether a newer release has been published, and supplies the
 * text helpers that the check needs. The constructor arms delayTimer. When the timer fires,
 * checkForUpdate disables it and builds a URL carrying the current version in the user's decimal
 * notation and a machine identifier, then passes the reply body to readVersionFile.
 * readVersionFile stores the version, notes and links line by line and calls onUpdateFound only
 * for a higher version. machineIdentifier reuses a 32-digit hex identifier kept in a small file,
 * or makes a fresh one. Any exception during the check is swallowed.
 */
#include "dialogs/updateManagerU.h"

#include "engine/transliterationManagerU.h"
#include "platform/locale/decimalSeparatorU.h"
#include "platform/text/textU.h"

#include <charconv>
#include <random>
#include <vector>

#ifndef TOLVIRAK_UPDATE_HOST
#define TOLVIRAK_UPDATE_HOST "tolvirak.example"
#endif

namespace tolvirak {

namespace {

constexpr std::u16string_view machineIdentifierFileName = u"machineid.txt";
// Room for the identifier and a line break or two; a larger file is no identifier.
constexpr std::uint64_t machineIdentifierFileSizeLimit = 64;
constexpr std::size_t machineIdentifierLength = 32;

// Each byte is widened to one code unit, which gives the right text only for ASCII input such as
// the host or a hex identifier.
std::u16string asciiToUtf16(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

bool isMachineIdentifier(std::string_view text) {
    return text.size() == machineIdentifierLength &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The low 32 bits of each draw give eight hex digits, highest nibble first, so four draws fill the
// 32 digits.
std::string newMachineIdentifier() {
    std::random_device device;
    std::string text;
    while (text.size() < machineIdentifierLength) {
        const unsigned value = device();
        for (int shift = 28; shift >= 0 && text.size() < machineIdentifierLength; shift -= 4) {
            text.push_back("0123456789abcdef"[(value >> shift) & 0xF]);
        }
    }
    return text;
}

// Splits at CR LF, LF or CR; a line break at the end starts no line.
std::vector<std::u16string> linesOf(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CR followed by LF counts as one break, and a lone CR or LF counts as one. For example,
        // "a\r\rb" gives a, an empty line, b, and an empty text gives no lines at all.
        start =
            end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return lines;
}

// Text for the query: characters outside ASCII (a separator such as U+066B)
// percent-encoded as UTF-8, since no URL holds them bare; the rest as it is.
std::u16string forTheQuery(std::u16string_view text) {
    constexpr std::u16string_view hexDigits = u"0123456789ABCDEF";
    std::u16string query;
    for (const char c : encodeUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            query.push_back(byte);
        } else {
            // Each byte above ASCII becomes %XX with uppercase hex, so U+066B is sent as two
            // escapes.
            query += u'%';
            query += hexDigits[byte >> 4];
            query += hexDigits[byte & 0xF];
        }
    }
    return query;
}

} // namespace

std::u16string versionFileUrlOn(std::u16string_view host) {
    return u"http://" + std::u16string(host) + u"/download/kqzversion.php";
}

std::u16string defaultVersionFileUrl() {
    return versionFileUrlOn(asciiToUtf16(TOLVIRAK_UPDATE_HOST));
}

std::u16string versionText(double version, std::u16string_view separator) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), version, std::chars_format::general, 15);
    std::u16string text;
    for (const char* c = buffer; c != result.ptr; ++c) {
        if (*c == '.') {
            text += separator;
        } else {
            text.push_back(static_cast<char16_t>(*c));
        }
    }
    return text;
}

std::optional<double> readDecimalNumber(std::u16string_view text, std::u16string_view separator) {
    // Only spaces and tabs are trimmed from the ends.
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    // Rewritten in the notation from_chars reads: sign, digits, '.', exponent.
    std::string plain;
    std::size_t at = 0;
    const auto isDigit = [&] { return at < text.size() && text[at] >= u'0' && text[at] <= u'9'; };
    // A leading '+' is dropped because from_chars does not accept one; '-' is kept.
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        if (text[at] == u'-') {
            plain.push_back('-');
        }
        ++at;
    }
    // The count covers both integer and fraction digits, so ".5" passes but "." alone does not.
    int digits = 0;
    for (; isDigit(); ++at, ++digits) {
        plain.push_back(static_cast<char>(text[at]));
    }
    // An empty separator means no fractional part can be read, and the text must then end or go on
    // to an exponent.
    if (!separator.empty() && text.substr(at, separator.size()) == separator) {
        plain.push_back('.');
        at += separator.size();
        for (; isDigit(); ++at, ++digits) {
            plain.push_back(static_cast<char>(text[at]));
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    // An exponent needs at least one digit: "1E2" gives 100, while "1e" is rejected.
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        plain.push_back('e');
        ++at;
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
            plain.push_back(static_cast<char>(text[at++]));
        }
        if (!isDigit()) {
            return std::nullopt;
        }
        for (; isDigit(); ++at) {
            plain.push_back(static_cast<char>(text[at]));
        }
    }
    // Any leftover text rejects the whole number, such as the second ".3" in "1.2.3" or the "x10"
    // in "0x10".
    if (at != text.size()) {
        return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // from_chars reports an out-of-range value such as 1e999 as an error, and that value is
    // rejected too.
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) {
        return std::nullopt;
    }
    return value;
}

std::u16string machineIdentifier(TfileSystem& fileSystem) {
    std::string identifier;
    try {
        const std::filesystem::path appData = fileSystem.localAppDataDirectory();
        // With no app data folder, a fresh identifier is made on every call and never saved.
        if (appData.empty()) {
            return asciiToUtf16(newMachineIdentifier());
        }
        const std::filesystem::path folder = appData / std::u16string(userCorrectionFolderName);
        const std::filesystem::path file = folder / std::u16string(machineIdentifierFileName);
        if (fileSystem.fileExists(file)) {
            // At most 64 bytes are read, and only exactly 32 lowercase hex digits count; anything
            // else is replaced by a fresh identifier that is saved below.
            identifier = fileSystem.readFile(file, machineIdentifierFileSizeLimit);
            if (isMachineIdentifier(identifier)) {
                return asciiToUtf16(identifier);
            }
        }
        identifier = newMachineIdentifier();
        if (!fileSystem.directoryExists(folder)) {
            fileSystem.createDirectory(folder);
        }
        saveFileSafely(fileSystem, file, identifier);
    } catch (const EfileError&) {
        // Kept or not, the value serves this check.
        if (!isMachineIdentifier(identifier)) {
            identifier = newMachineIdentifier();
        }
    }
    return asciiToUtf16(identifier);
}

TUpdateManager::TUpdateManager(int delay, std::u16string versionFileUrl,
                               double currentPublicVersion, TfileSystem& fileSystem)
    : delayTimer(std::make_unique<TTimer>(nullptr)), versionFileUrl(std::move(versionFileUrl)),
      currentPublicVersion(currentPublicVersion), fileSystem(fileSystem) {
    // The interval and handler are set while the timer is disabled; enabling it last starts the
    // delay, 12000 ms in the tests.
    delayTimer->setEnabled(false);
    delayTimer->setInterval(delay);
    delayTimer->OnTimer = [this](TObject* sender) { checkForUpdate(sender); };
    delayTimer->setEnabled(true);
}

void TUpdateManager::checkForUpdate(TObject*) {
    // The timer is disabled first and the checked flag is set, so the check runs at most once even
    // if the timer fires again.
    delayTimer->setEnabled(false);
    if (checked) {
        return;
    }
    checked = true;
    try {
        ThttpClient client(requestLimits);
        // For example: versionFileUrl?version=1.1&usrid= followed by 32 hex digits. The identifier
        // file is touched only here, at check time, not at construction.
        const std::u16string url =
            versionFileUrl + u"?" + u"version=" +
            forTheQuery(versionText(currentPublicVersion, userDecimalSeparator())) + u"&" +
            u"usrid=" + machineIdentifier(fileSystem);
        // Failures from the request, from reading the body or from onUpdateFound all end in the
        // catch below.
        readVersionFile(client.Get(url));
    } catch (...) {
        // Silent by design: no message, no log line, no retry.
    }
}

void TUpdateManager::readVersionFile(const std::u16string& body) {
    const std::vector<std::u16string> lines = linesOf(body);
    const std::optional<double> latest = readDecimalNumber(lines.at(0), userDecimalSeparator());
    if (!latest) {
        return;
    }
    latestPublicVersion = *latest;
    static_cast<void>(lines.at(1)); // reserved, but it must be there
    releaseNotes = lines.at(2);
    downloadUrl = lines.at(3);
    infoUrl = lines.at(4);
    // Only a strictly higher version calls the handler. An equal or older one still leaves the
    // fields set, and an empty handler is skipped.
    if (latestPublicVersion > currentPublicVersion && onUpdateFound) {
        onUpdateFound(this);
    }
}

} // namespace tolvirak
