// Alternatives over any homophone table: input "latin 0xFF persian 0xFF
// hash.txt". The Latin word is converted first, so that its Persian form has
// a recorded Latin form; the alternatives of that form, of the given Persian
// word and of its folding key are asked for.
#include "engine/alternativeWordsManagerU.h"
#include "engine/transliterationManagerU.h"
#include "tests/fuzz/fuzzSupport.h"

#include <algorithm>

namespace {

using namespace tolvirak;
using tolvirak::fuzz::check;
using tolvirak::fuzz::printable;

constexpr std::u16string_view foldedLetters = u"ثصطحذضظغژ"
                                              u"أئاوۀعآ";

void checkAlternatives(const TalternativeWordsManager& manager, const std::u16string& word) {
    const std::u16string key = hashKeyFromFarsiWord(word);
    check(key.find_first_of(foldedLetters) == std::u16string::npos,
          "the key " + printable(key) + " of " + printable(word) + " holds a folded letter");
    const TstringList alternatives = manager.alternativeFarsiWords(word);
    const TstringList candidates = splitCandidateWords(manager.farsiWordHashList.Values(key));
    // Each alternative is a later candidate than the one before it.
    auto next = candidates.cbegin();
    for (const auto& alternative : alternatives) {
        check(!alternative.empty(), "an empty alternative of " + printable(word));
        check(alternative != word, printable(word) + " is its own alternative");
        next = std::find(next, candidates.cend(), alternative);
        check(next != candidates.cend(), printable(alternative) +
                                             " is not a candidate of the table, in order, for " +
                                             printable(word));
        ++next;
    }
    check(manager.alternativeFarsiWords(word) == alternatives,
          "the alternatives of " + printable(word) + " changed on asking again");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::splitInput({reinterpret_cast<const char*>(data), size}, 3);
    fuzz::TmemoryFileSystem files;
    const std::u16string library(fuzz::memoryLibraryFolder);
    files.files[library + u"combined.txt"] = fuzz::smallDictionary();
    files.files[library + u"hash.txt"] = std::string(parts[2]);
    TtransliterationManager engine(library, files);
    TalternativeWordsManager manager(engine, library, files);

    TwordList table;
    table.LoadFromBuffer(parts[2]);
    check(fuzz::linesOf(manager.farsiWordHashList) == fuzz::linesOf(table),
          "the manager's table is not the lines of hash.txt");

    const std::u16string latin = fuzz::textFromBytes(parts[0]);
    const std::u16string persian = fuzz::textFromBytes(parts[1]);
    const std::u16string converted = engine.farsiFromLatinWord(latin);
    checkAlternatives(manager, converted);
    checkAlternatives(manager, persian);
    checkAlternatives(manager, hashKeyFromFarsiWord(persian));
    for (int i = 0; i < engine.sessionLatinToFarsiList.Count(); ++i) {
        checkAlternatives(manager, engine.sessionLatinToFarsiList.Values(
                                       engine.sessionLatinToFarsiList.Names(i)));
    }
    return 0;
}
