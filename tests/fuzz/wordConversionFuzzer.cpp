// Converting any words, one after another in one session over a small
// dictionary: input words separated by 0xFF. Each result keeps the word's
// leading and trailing non-letters, converting the word again gives the same
// result, the recorded conversion leads back to the Latin word, and a word
// converts as in a new session unless the session saw its letters before.
#include "engine/transliterationManagerU.h"
#include "platform/text/textU.h"
#include "tests/fuzz/fuzzSupport.h"

#include <algorithm>
#include <memory>

namespace {

using namespace tolvirak;
using tolvirak::fuzz::check;
using tolvirak::fuzz::printable;

// ASCII letters and the signs , ; ? ` count as part of the word; any other character at either end
// belongs to the prefix or suffix that must pass through unchanged.
bool letterOrSign(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u',' || c == u';' ||
           c == u'?' || c == u'`';
}

// The checks below expect the result to show the Arabic question mark, comma and semicolon
// wherever the recorded value has the ASCII sign.
std::u16string withPersianSigns(std::u16string text) {
    std::replace(text.begin(), text.end(), u'?', u'؟');
    std::replace(text.begin(), text.end(), u',', u'،');
    std::replace(text.begin(), text.end(), u';', u'؛');
    return text;
}

std::unique_ptr<TtransliterationManager> newEngine(fuzz::TmemoryFileSystem& files) {
    const std::u16string library(fuzz::memoryLibraryFolder);
    files.files[library + u"combined.txt"] = fuzz::smallDictionary();
    return std::make_unique<TtransliterationManager>(library, files);
}

// seen: the Latin letters of the words converted before in this session.
void checkConversion(TtransliterationManager& engine, const std::u16string& word,
                     std::vector<std::u16string>& seen) {
    const std::u16string result = engine.farsiFromLatinWord(word);
    // For "(ab)." first points at 'a' and last just past 'b', giving the prefix "(" and the suffix
    // ")."; without any letter first is end and last is begin, so the suffix is taken as empty and
    // the prefix is the whole word.
    const auto first = std::find_if(word.begin(), word.end(), letterOrSign);
    const auto last = std::find_if(word.rbegin(), word.rend(), letterOrSign).base();
    const std::u16string prefix(word.begin(), first);
    const std::u16string suffix(first == word.end() ? word.end() : last, word.end());
    // The length condition keeps the prefix and the suffix from overlapping within the result.
    check(result.starts_with(prefix) && result.ends_with(suffix) &&
              result.size() >= prefix.size() + suffix.size(),
          printable(word) + " became " + printable(result) +
              ": its leading or trailing non-letters were not kept");
    check(engine.farsiFromLatinWord(word) == result,
          printable(word) + " converted differently the second time");

    std::u16string latin(first, first == word.end() ? word.end() : last);
    // Only ASCII capitals are lowered; any other character between the first and the last letter
    // stays as it is.
    std::transform(latin.begin(), latin.end(), latin.begin(), [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
    });
    if (latin.empty()) {
        check(result == word,
              "a word without letters " + printable(word) + " became " + printable(result));
        return;
    }
    // Case is ignored, and every word with letters is added to seen, whether or not it matched.
    const bool seenBefore = std::any_of(seen.begin(), seen.end(), [&](const auto& earlier) {
        return equalIgnoringCase(earlier, latin);
    });
    seen.push_back(latin);
    // A fresh engine over its own memory files shares nothing with this session, so it shows how
    // the word converts alone.
    if (fuzz::representable(latin) && !seenBefore) {
        fuzz::TmemoryFileSystem files;
        const std::u16string alone = newEngine(files)->farsiFromLatinWord(word);
        check(result == alone, printable(word) + " became " + printable(result) +
                                   " after other words, but " + printable(alone) + " alone");
    }
    const std::u16string recorded = engine.sessionLatinToFarsiList.Values(latin);
    if (!fuzz::representable(latin) || !fuzz::representable(recorded) || recorded.empty()) {
        return;
    }
    // The result must be the recorded conversion wrapped in the kept prefix and suffix.
    check(result == prefix + withPersianSigns(recorded) + suffix,
          printable(word) + " became " + printable(result) + ", but " + printable(latin) +
              " is recorded as " + printable(recorded));
    check(engine.latinFromFarsiWord(recorded) == latin,
          "the recorded conversion " + printable(recorded) + " of " + printable(latin) +
              " leads back to " + printable(engine.latinFromFarsiWord(recorded)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // At most eight words; any 0xFF after the seventh stays in the last word.
    constexpr std::size_t maximumWords = 8;
    const auto words = fuzz::splitInput({reinterpret_cast<const char*>(data), size}, maximumWords);
    fuzz::TmemoryFileSystem files;
    const auto engine = newEngine(files);
    std::vector<std::u16string> seen;
    for (const auto bytes : words) {
        checkConversion(*engine, fuzz::textFromBytes(bytes), seen);
    }
    return 0;
}
