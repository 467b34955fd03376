#include "platform/shell/shellU.h"

#include <algorithm>

namespace tolvirak {

namespace {

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view lowerPrefix) {
    return text.size() >= lowerPrefix.size() &&
           std::equal(lowerPrefix.begin(), lowerPrefix.end(), text.begin(),
                      [](char16_t p, char16_t t) { return p == asciiLower(t); });
}

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return asciiLower(x) == asciiLower(y); });
}

// Unicode's white space beyond ASCII (C1's U+0085 is refused as a control).
bool isBlank(char16_t c) {
    return c == u'\u00A0' || c == u'\u1680' || (c >= u'\u2000' && c <= u'\u200A') ||
           c == u'\u2028' || c == u'\u2029' || c == u'\u202F' || c == u'\u205F' || c == u'\u3000';
}

// The bidirectional controls, which reorder what the user reads of a link
// ("http://x/" U+202E "gpj.exe" shows as ".../exe.jpg").
bool isBidiControl(char16_t c) {
    return c == u'\u061C' || c == u'\u200E' || c == u'\u200F' ||
           (c >= u'\u202A' && c <= u'\u202E') || (c >= u'\u2066' && c <= u'\u2069');
}

// Characters that could end the link where the shell or the program that it
// starts splits its command line, or that no link holds bare.
bool isRefusedCharacter(char16_t c) {
    return c <= u' ' || (c >= u'\u007F' && c <= u'\u009F') || c == u'"' || c == u'<' || c == u'>' ||
           isBlank(c) || isBidiControl(c) || c == u'\uFEFF';
}

} // namespace

bool isOpenableLink(std::u16string_view link, std::u16string_view ownMailAddress) {
    if (link.empty() || link.size() > maximumLinkLength ||
        std::any_of(link.begin(), link.end(), isRefusedCharacter)) {
        return false;
    }
    constexpr std::u16string_view mailto = u"mailto:";
    if (startsWithIgnoringCase(link, mailto)) {
        return !ownMailAddress.empty() &&
               equalIgnoringCase(link.substr(mailto.size()), ownMailAddress);
    }
    for (const std::u16string_view scheme : {u"http://", u"https://"}) {
        if (startsWithIgnoringCase(link, scheme)) {
            const std::u16string_view rest = link.substr(scheme.size());
            return !rest.empty() && rest.front() != u'/' && rest.front() != u'\\';
        }
    }
    return false;
}

bool TlinkOpener::open(std::u16string_view link) const {
    if (!isOpenableLink(link, ownMailAddress)) {
        return false;
    }
    shell.open(std::u16string(link));
    return true;
}

} // namespace tolvirak
