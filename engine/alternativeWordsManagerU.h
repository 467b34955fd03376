#pragma once
// Other written forms of a Persian word, from the homophone table "hash.txt",
// filtered against the Latin form that the word was converted from.

#include "engine/transliterationManagerU.h"
#include "engine/wordListU.h"
#include "platform/files/fileSystemU.h"

#include <string>
#include <string_view>
#include <vector>

namespace tolvirak {

// An ordered list of strings, owned by whoever holds it.
using TstringList = std::vector<std::u16string>;

// The folding key: one final heh dropped, then the letters of each group
// replaced by the group's letter, and alef, vav, ain and the hamza and madda
// forms deleted.
std::u16string hashKeyFromFarsiWord(std::u16string_view word);

// The number of positions in text that hold character, which must be exactly
// one code unit long (otherwise 0).
int countCharacterOccurrences(std::u16string_view text, std::u16string_view character);

// The items of a hash.txt value: separated by commas or blanks, double quotes
// grouping. Empty items are kept here; alternativeFarsiWords drops them.
TstringList splitCandidateWords(std::u16string_view value);

class TalternativeWordsManager {
public:
    // Loads baseDirectory + "hash.txt" (EfileError when it cannot be opened).
    // The engine is not owned and must outlive the manager.
    TalternativeWordsManager(TtransliterationManager& transliterationManager,
                             const std::u16string& baseDirectory,
                             TfileSystem& fileSystem = platformFileSystem());

    // The alternative forms of farsiWord that fit its recorded Latin form, in
    // table order, without farsiWord itself; empty when there are none.
    TstringList alternativeFarsiWords(const std::u16string& farsiWord) const;

    TwordList farsiWordHashList;                     // the lines of hash.txt
    TtransliterationManager& transliterationManager; // the engine; not owned
};

} // namespace tolvirak
