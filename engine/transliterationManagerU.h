#pragma once
// The word-level front of the engine: Latin word to Persian script through the
// session lists, the shipped dictionary and the character rules; Persian back
// to Latin; and the user's stored corrections.

#include "engine/wordListU.h"
#include "platform/files/fileSystemU.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvirak {

// The 56 characters that make a word convertible: ",", ";", "?", "A"-"Z", "`", "a"-"z".
bool isLatinLetterOrSign(char16_t c);

inline constexpr std::u16string_view latinSigns = u"?,;'";
inline constexpr std::u16string_view farsiSigns = u"؟،؛";

// Multiplier of the dictionary scramble; "combined.txt" is written with it.
inline constexpr std::int32_t dictionaryScrambleMultiplier = 40503;

// The reversible reordering of code units under which the dictionary stores
// its names and values; applying it twice restores the word.
std::u16string scrambleDictionaryWord(std::u16string_view word);
std::u16string unscrambleDictionaryWord(std::u16string_view word);

// True when latin "=" farsi can be recorded as one line of a word list and
// its reverse, and read back as the same pair: neither form holds "=", CR,
// LF, U+0000 or a lone surrogate.
bool isRecordablePair(std::u16string_view latin, std::u16string_view farsi);

// True when word is a web or e-mail address, which is never converted: it
// holds "://", or starts with "www." (after its leading non-letters, in any
// case), or reads local@domain with a dot inside the domain.
bool isWebOrMailAddress(std::u16string_view word);

inline constexpr std::u16string_view userCorrectionFileName = u"usercorrections.txt";
inline constexpr std::u16string_view userCorrectionFolderName = u"Tolvirak Common";
inline constexpr std::u16string_view unreadableCorrectionFileSuffix = u".unreadable";
// How long a save waits for another program's save of the correction file.
inline constexpr std::chrono::milliseconds userCorrectionFileLockWait{2000};
// A larger correction file is refused as one that cannot be opened, and kept.
inline constexpr std::uint64_t userCorrectionFileSizeLimit = std::uint64_t{256} << 20;

class TtransliterationManager {
public:
    // Loads baseDirectory + "combined.txt" (EfileError when it cannot be
    // opened) and the user's corrections from the per-user folder, which is
    // created (one level) when missing. fileSystem must outlive the engine.
    explicit TtransliterationManager(std::u16string baseDirectory,
                                     TfileSystem& fileSystem = platformFileSystem());
    TtransliterationManager(const TtransliterationManager&) = delete;
    TtransliterationManager& operator=(const TtransliterationManager&) = delete;

    // The Persian form of a word, its leading and trailing non-letters kept;
    // records the conversion in the session lists. A web or e-mail address
    // ("https://...", "www....", local@domain.tld) comes back as typed and
    // is not recorded.
    std::u16string farsiFromLatinWord(std::u16string_view latin);
    // The Latin word a Persian word was converted from or corrected for while
    // the engine lives, or the empty string (always for the empty word).
    std::u16string latinFromFarsiWord(std::u16string_view farsi) const;
    static bool textContainsLatinLettersOrSigns(std::u16string_view text);

    // Records latin = newFarsi in the session lists. With an empty latin the
    // Latin form of originalFarsi is looked up, and nothing is recorded when
    // there is none, or when the pair is not isRecordablePair. An empty
    // newFarsi gets no reverse line.
    void addOrUpdateWordConversionToSessionLatinToFarsiList(std::u16string latin,
                                                            const std::u16string& newFarsi,
                                                            std::u16string originalFarsi);
    // Records latin = newFarsi in the user list and saves the correction file
    // safely, through a symbolic link to its target. Another program may save
    // the same file: under the file's lock (waited for at most
    // userCorrectionFileLockWait) the file is read again, the corrections
    // recorded here since the last save go on top of its lines (each
    // replacing the last line of its name), and the list takes the lines
    // saved. EfileError names the file when the save fails, a read-only file
    // or a lock held too long included (the line stays in the list and goes
    // out with the next save). A pair that is not isRecordablePair is not
    // recorded.
    void addOrUpdateWordConversionToUserLatinToFarsiList(std::u16string latin,
                                                         const std::u16string& newFarsi,
                                                         const std::u16string& originalFarsi);

    // Plain fields, read by the other parts of the system. The lists change
    // only through the operations above.
    TwordList combinedLatinToFarsiList;       // "combined.txt", scrambled; fixed after construction
    TwordList sessionLatinToFarsiList;        // latin=Persian, this session's conversions
    TwordList sessionFarsiToLatinList;        // Persian=latin, the reverse lines
    TwordList userLatinToFarsiList;           // latin=Persian, "usercorrections.txt"
    std::u16string baseDirectory;             // the library folder, with trailing separator
    std::u16string userLatinToFarsiDirectory; // the per-user folder, with trailing separator

private:
    std::u16string farsiFromLatinWordByDictionary(std::u16string_view latin) const;
    std::u16string getLocalAppDataDirectory() const;
    void loadUserCorrections();
    std::filesystem::path userCorrectionFilePath() const;
    // Reads the correction file into list; false when it did not load whole
    // (it did not decode, or held U+0000).
    bool loadCorrectionFile(const std::filesystem::path& path, TwordList& list);
    // Replaces the last line named latin, else appends one.
    static void putLine(TwordList& list, const std::u16string& latin, const std::u16string& farsi);
    // Under the file's lock: reads the file as it is now, puts the unsaved
    // corrections on top, saves it, and takes its lines as the user list. A
    // file that does not load whole is moved aside first.
    void saveUserCorrections();
    void setAsideUnreadableCorrectionFile(const std::filesystem::path& path);

    TfileSystem& fileSystem;
    // The corrections recorded in the user list since the last save that
    // succeeded, in order.
    std::vector<std::pair<std::u16string, std::u16string>> unsavedUserCorrections;
};

} // namespace tolvirak
