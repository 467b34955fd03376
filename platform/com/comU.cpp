/*
 * Turns GUIDs and HRESULTs into text and GUID text back into GUIDs, maps the exception being
 * handled to an HRESULT or a message, and gives the process its single TcomServer. GUID text has
 * the registry form: 8-4-4-4-12 upper-case hex digits inside braces. Parsing checks that shape
 * first and then reads each field from fixed positions.
 */
#include "platform/com/comU.h"

#include <cstdio>
#include <exception>
#include <new>
#include <utility>

namespace tolvirak {

namespace {

constexpr char16_t hexDigits[] = u"0123456789ABCDEF";

// Writes the given number of hex digits, most significant first: the value 0x2A with 4 digits uses
// shifts 12, 8, 4 and 0 and gives "002A".
void appendHex(std::u16string& text, unsigned long long value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        text += hexDigits[(value >> shift) & 0xF];
    }
}

// Digits of both cases are accepted; -1 marks any other character.
int hexValue(char16_t digit) {
    if (digit >= u'0' && digit <= u'9') return digit - u'0';
    if (digit >= u'A' && digit <= u'F') return digit - u'A' + 10;
    if (digit >= u'a' && digit <= u'f') return digit - u'a' + 10;
    return -1;
}

// Reads count hex digits at position; false when one is no hex digit.
bool readHex(std::u16string_view text, std::size_t position, int count, unsigned long long& value) {
    // Callers must check the length first, because text is indexed without any bounds check.
    value = 0;
    for (int index = 0; index < count; ++index) {
        const int digit = hexValue(text[position + index]);
        if (digit < 0) return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

} // namespace

std::u16string guidToString(const GUID& guid) {
    std::u16string text = u"{";
    appendHex(text, guid.Data1, 8);
    text += u'-';
    appendHex(text, guid.Data2, 4);
    text += u'-';
    appendHex(text, guid.Data3, 4);
    text += u'-';
    // Data4 holds eight bytes of two hex digits each, with a hyphen after the first two, so the
    // last group has twelve digits.
    for (int index = 0; index < 8; ++index) {
        if (index == 2) text += u'-';
        appendHex(text, guid.Data4[index], 2);
    }
    text += u'}';
    return text;
}

std::string hresultText(HRESULT result) {
    static constexpr std::pair<HRESULT, const char*> names[] = {
        {S_OK, "S_OK"},
        {S_FALSE, "S_FALSE"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},
        {E_FAIL, "E_FAIL"},
        {E_UNEXPECTED, "E_UNEXPECTED"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
        {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
        {SELFREG_E_TYPELIB, "SELFREG_E_TYPELIB"},
        {SELFREG_E_CLASS, "SELFREG_E_CLASS"},
    };
    // "0x", eight digits and the terminating null fill exactly eleven characters.
    char digits[11];
    // The cast to unsigned makes a failure code, which is negative as an HRESULT, print as its
    // eight-digit bit pattern.
    std::snprintf(digits, sizeof digits, "0x%08X", static_cast<unsigned>(result));
    std::string text = digits;
    // A linear search of the named codes; any other code gets only the hex.
    for (const auto& [code, name] : names) {
        if (code == result) return text + " (" + name + ")";
    }
    return text;
}

HRESULT hresultFromCaughtException() noexcept {
    try {
        // Rethrows the exception being handled so that the handlers below can sort it by type.
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const EbadArgument& bad) {
        return bad.code;
    } catch (...) {
        return E_FAIL;
    }
}

std::string caughtMessage() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an exception of an unknown kind";
    }
}

std::optional<GUID> guidFromString(std::u16string_view text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}' || text[9] != u'-' ||
        text[14] != u'-' || text[19] != u'-' || text[24] != u'-') {
        return std::nullopt;
    }
    // With the size and the four hyphens checked, every readHex below stays within the text.
    GUID guid{};
    unsigned long long value = 0;
    if (!readHex(text, 1, 8, value)) return std::nullopt;
    guid.Data1 = static_cast<decltype(guid.Data1)>(value);
    if (!readHex(text, 10, 4, value)) return std::nullopt;
    guid.Data2 = static_cast<decltype(guid.Data2)>(value);
    if (!readHex(text, 15, 4, value)) return std::nullopt;
    guid.Data3 = static_cast<decltype(guid.Data3)>(value);
    // Each pair of Data4 digits skips the hyphen at 24: two pairs start before it at 20 and 22,
    // then one starts at every second position from 25 to 35.
    constexpr std::size_t bytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int index = 0; index < 8; ++index) {
        if (!readHex(text, bytePositions[index], 2, value)) return std::nullopt;
        guid.Data4[index] = static_cast<unsigned char>(value);
    }
    return guid;
}

TcomServer& TcomServer::instance() {
    // A function-local static is made on first use and its initialisation is thread-safe, so every
    // caller shares one pair of counts.
    static TcomServer server;
    return server;
}

} // namespace tolvirak
