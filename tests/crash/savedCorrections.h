#pragma once
// The corrections that the crash test's saver records, in order: the n-th is
// one line of the correction file, and the file after n saves is known byte
// for byte.

#include <string>

namespace tolvirak::crashTest {

inline std::u16string correctionLatin(int n) {
    const std::string digits = std::to_string(n);
    return u"kalameh" + std::u16string(digits.begin(), digits.end());
}

// A Persian letter for each decimal digit, after a fixed word.
inline std::u16string correctionPersian(int n) {
    static constexpr char16_t letters[] = u"ابپتثجچح"
                                          u"خد";
    std::u16string persian = u"کلمه ";
    for (const char digit : std::to_string(n)) {
        persian += letters[digit - '0'];
    }
    return persian;
}

} // namespace tolvirak::crashTest
