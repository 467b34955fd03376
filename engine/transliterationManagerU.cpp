#include "engine/transliterationManagerU.h"

#include "engine/convert_by_ruleU.h"

#include <algorithm>

namespace tolvirak {

bool isLatinLetterOrSign(char16_t c) {
    return c == u',' || c == u';' || c == u'?' || c == u'`' || (c >= u'A' && c <= u'Z') ||
           (c >= u'a' && c <= u'z');
}

namespace {

bool isRecordableForm(std::u16string_view form) {
    for (std::size_t i = 0; i < form.size(); ++i) {
        const char16_t unit = form[i];
        if (unit == u'=' || unit == u'\r' || unit == u'\n' || unit == u'\0') {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == form.size() || form[i + 1] < 0xDC00 || form[i + 1] > 0xDFFF) {
                return false;
            }
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

constexpr char16_t apostrophe = u'\'';
constexpr char16_t ain = u'ع';

bool isSmallLatinLetter(char16_t c) {
    return c >= u'a' && c <= u'z';
}

// Ain and the hamza forms, which a typed apostrophe stands for.
bool endsInAinOrHamza(std::u16string_view word) {
    if (word.empty()) {
        return false;
    }
    switch (word.back()) {
    case ain:
    case u'ء':
    case u'أ':
    case u'ؤ':
    case u'إ':
    case u'ئ': return true;
    default: return false;
    }
}

// The rules' conversion of a word whose apostrophes between two letters
// stand for ain.
std::u16string convertByRulesWithAin(std::u16string word) {
    for (std::size_t i = 1; i + 1 < word.size(); ++i) {
        if (word[i] == apostrophe && isSmallLatinLetter(word[i - 1]) &&
            isSmallLatinLetter(word[i + 1])) {
            word[i] = ain;
        }
    }
    return convertLatinWordByRules(word);
}

// A web or e-mail address, which stays as typed: it holds "://", or it starts
// with "www." (after its leading non-letters, in any case), or its letters
// and signs read local@domain with a dot inside the domain.
bool isAddress(std::u16string_view lowered, std::size_t begin, std::size_t end) {
    if (lowered.find(u"://") != std::u16string_view::npos ||
        lowered.substr(begin).starts_with(u"www.")) {
        return true;
    }
    const auto middle = lowered.substr(begin, end - begin);
    const auto at = middle.find(u'@');
    if (at == 0 || at == std::u16string_view::npos ||
        middle.find(u'@', at + 1) != std::u16string_view::npos) {
        return false;
    }
    const auto domain = middle.substr(at + 1);
    const auto dot = domain.find(u'.', 1);
    return dot != std::u16string_view::npos && dot + 1 < domain.size();
}

// A word in lower-case ASCII, with the bounds of what lies between its
// leading and trailing non-letters.
struct TloweredWord {
    std::u16string text;
    std::size_t begin = 0;
    std::size_t end = 0;
};

TloweredWord loweredWord(std::u16string_view word) {
    TloweredWord result{std::u16string(word)};
    auto& s = result.text;
    for (auto& unit : s) {
        if (unit >= u'A' && unit <= u'Z') {
            unit = static_cast<char16_t>(unit + 0x20);
        }
    }
    while (result.begin < s.size() && !isLatinLetterOrSign(s[result.begin])) {
        ++result.begin;
    }
    result.end = s.size();
    while (result.end > result.begin && !isLatinLetterOrSign(s[result.end - 1])) {
        --result.end;
    }
    return result;
}

} // namespace

bool isWebOrMailAddress(std::u16string_view word) {
    const TloweredWord lowered = loweredWord(word);
    return isAddress(lowered.text, lowered.begin, lowered.end);
}

bool isRecordablePair(std::u16string_view latin, std::u16string_view farsi) {
    return isRecordableForm(latin) && isRecordableForm(farsi);
}

std::u16string scrambleDictionaryWord(std::u16string_view word) {
    const auto n = static_cast<std::int32_t>(word.size());
    if (n < 2) {
        return std::u16string(word);
    }
    std::uint32_t sum = 0;
    for (const char16_t unit : word) {
        sum += unit;
    }
    const auto product =
        static_cast<std::int32_t>(sum * static_cast<std::uint32_t>(dictionaryScrambleMultiplier));
    const std::int32_t k = product % (n - 1) + 1;
    const auto split = static_cast<std::size_t>(std::max(k, 0));
    std::u16string result(word);
    std::reverse(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(split));
    std::reverse(result.begin() + static_cast<std::ptrdiff_t>(split), result.end());
    return result;
}

std::u16string unscrambleDictionaryWord(std::u16string_view word) {
    return scrambleDictionaryWord(word);
}

TtransliterationManager::TtransliterationManager(std::u16string libraryDirectory,
                                                 TfileSystem& fileSystem)
    : baseDirectory(std::move(libraryDirectory)), fileSystem(fileSystem) {
    combinedLatinToFarsiList.LoadFromFixedFile(
        std::filesystem::path(baseDirectory + u"combined.txt"), fileSystem);
    const std::u16string separator = platformPathSeparator();
    userLatinToFarsiDirectory = getLocalAppDataDirectory() + separator +
                                std::u16string(userCorrectionFolderName) + separator;
    const std::filesystem::path folder(userLatinToFarsiDirectory);
    if (!fileSystem.directoryExists(folder)) {
        fileSystem.createDirectory(folder);
    }
    const auto file = fileSystem.resolveLinks(userCorrectionFilePath());
    removeStaleLockFile(fileSystem, lockFileBeside(file));
    loadUserCorrections();
    removeStaleTemporaryFiles(fileSystem, file);
}

std::u16string TtransliterationManager::getLocalAppDataDirectory() const {
    return fileSystem.localAppDataDirectory().u16string();
}

std::filesystem::path TtransliterationManager::userCorrectionFilePath() const {
    return std::filesystem::path(userLatinToFarsiDirectory +
                                 std::u16string(userCorrectionFileName));
}

bool TtransliterationManager::loadCorrectionFile(const std::filesystem::path& path,
                                                 TwordList& list) {
    const std::string bytes = fileSystem.readFile(path, userCorrectionFileSizeLimit);
    // The lines before a U+0000 load, but the file is not what this list
    // would write back (UTF-16 without a byte-order mark reads this way).
    return list.LoadFromBuffer(bytes) && bytes.find('\0') == std::string::npos;
}

void TtransliterationManager::loadUserCorrections() {
    userLatinToFarsiList.Clear();
    const auto path = userCorrectionFilePath();
    if (!fileSystem.fileExists(path)) {
        return;
    }
    // Not while another program saves it (Windows refuses to rename a file
    // over one that is open); a lock that cannot be had does not stop the start.
    std::unique_ptr<TfileLock> lock;
    try {
        lock = lockFileWaiting(fileSystem, lockFileBeside(fileSystem.resolveLinks(path)),
                               userCorrectionFileLockWait);
    } catch (const EfileError&) {
    }
    loadCorrectionFile(path, userLatinToFarsiList);
    for (int i = 0; i < userLatinToFarsiList.Count(); ++i) {
        const std::u16string name = userLatinToFarsiList.Names(i);
        addOrUpdateWordConversionToSessionLatinToFarsiList(name, userLatinToFarsiList.Values(name),
                                                           u"");
    }
}

std::u16string
TtransliterationManager::farsiFromLatinWordByDictionary(std::u16string_view latin) const {
    std::u16string result = sessionLatinToFarsiList.Values(latin);
    if (result.empty()) {
        result = unscrambleDictionaryWord(
            combinedLatinToFarsiList.Values(scrambleDictionaryWord(latin)));
    }
    return result;
}

std::u16string TtransliterationManager::farsiFromLatinWord(std::u16string_view latin) {
    const TloweredWord lowered = loweredWord(latin);
    const std::size_t begin = lowered.begin;
    const std::size_t end = lowered.end;
    const std::u16string_view whole(lowered.text);
    if (isAddress(whole, begin, end)) {
        return std::u16string(latin);
    }
    const auto prefix = whole.substr(0, begin);
    const auto middle = std::u16string(whole.substr(begin, end - begin));
    const auto suffix = whole.substr(end);

    std::u16string converted = farsiFromLatinWordByDictionary(middle);
    if (converted.empty()) {
        converted = convertByRulesWithAin(middle);
    }
    addOrUpdateWordConversionToSessionLatinToFarsiList(middle, converted, u"");

    // An apostrophe typed after a word that ends in ain or hamza is that
    // letter's; any other apostrophe at either end stays, as a quotation mark.
    const bool apostropheIsLetter =
        !suffix.empty() && suffix.front() == apostrophe && endsInAinOrHamza(converted);
    std::u16string result = convertLatinWordByRules(prefix) + converted +
                            convertLatinWordByRules(suffix.substr(apostropheIsLetter ? 1 : 0));
    for (std::size_t k = 0; k < farsiSigns.size(); ++k) {
        std::replace(result.begin(), result.end(), latinSigns[k], farsiSigns[k]);
    }
    return result;
}

std::u16string TtransliterationManager::latinFromFarsiWord(std::u16string_view farsi) const {
    return farsi.empty() ? std::u16string() : sessionFarsiToLatinList.Values(farsi);
}

bool TtransliterationManager::textContainsLatinLettersOrSigns(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), isLatinLetterOrSign);
}

namespace {

bool lineReads(std::u16string_view line, std::u16string_view name, std::u16string_view value) {
    return line.size() == name.size() + 1 + value.size() && line.starts_with(name) &&
           line[name.size()] == u'=' && line.ends_with(value);
}

} // namespace

void TtransliterationManager::addOrUpdateWordConversionToSessionLatinToFarsiList(
    std::u16string latin, const std::u16string& newFarsi, std::u16string originalFarsi) {
    if (latin.empty()) {
        latin = latinFromFarsiWord(originalFarsi);
    } else {
        originalFarsi = newFarsi;
    }
    if (latin.empty() || !isRecordablePair(latin, newFarsi)) {
        return;
    }
    const std::u16string equals = u"=";
    // A line that already reads as it would be written is left alone.
    if (const int line = sessionLatinToFarsiList.IndexOfName(latin); line >= 0) {
        if (!lineReads(sessionLatinToFarsiList.Strings(line), latin, newFarsi)) {
            sessionLatinToFarsiList.Put(line, latin + equals + newFarsi);
        }
    } else {
        sessionLatinToFarsiList.Add(latin + equals + newFarsi);
    }
    // An empty word maps back to nothing: a reverse line with an empty name
    // would be found for every word whose Latin form is unknown.
    if (newFarsi.empty()) {
        return;
    }
    if (const int line = sessionFarsiToLatinList.IndexOfName(originalFarsi); line >= 0) {
        if (!lineReads(sessionFarsiToLatinList.Strings(line), newFarsi, latin)) {
            sessionFarsiToLatinList.Put(line, newFarsi + equals + latin);
        }
    } else {
        sessionFarsiToLatinList.Add(newFarsi + equals + latin);
    }
}

void TtransliterationManager::addOrUpdateWordConversionToUserLatinToFarsiList(
    std::u16string latin, const std::u16string& newFarsi, const std::u16string& originalFarsi) {
    if (latin.empty()) {
        latin = latinFromFarsiWord(originalFarsi);
        if (latin.empty()) {
            return;
        }
    }
    if (!isRecordablePair(latin, newFarsi)) {
        return;
    }
    putLine(userLatinToFarsiList, latin, newFarsi);
    unsavedUserCorrections.emplace_back(std::move(latin), newFarsi);
    saveUserCorrections();
}

void TtransliterationManager::putLine(TwordList& list, const std::u16string& latin,
                                      const std::u16string& farsi) {
    const std::u16string line = latin + u"=" + farsi;
    if (const int index = list.IndexOfName(latin); index >= 0) {
        list.Put(index, line);
    } else {
        list.Add(line);
    }
}

void TtransliterationManager::saveUserCorrections() {
    const auto path = fileSystem.resolveLinks(userCorrectionFilePath());
    // Another program with its own engine may save the same file: the file
    // is read again under the lock and this engine's corrections go on top.
    std::unique_ptr<TfileLock> lock;
    try {
        lock = lockFileWaiting(fileSystem, lockFileBeside(path), userCorrectionFileLockWait);
    } catch (const EfileError& failure) {
        throw EfileError("Cannot save file \"" + displayPath(path) + "\": " + failure.what(),
                         path);
    }
    removeStaleTemporaryFiles(fileSystem, path);
    TwordList merged;
    if (fileSystem.fileExists(path) && !loadCorrectionFile(path, merged)) {
        setAsideUnreadableCorrectionFile(path);
    }
    for (const auto& [latin, farsi] : unsavedUserCorrections) {
        putLine(merged, latin, farsi);
    }
    merged.SaveToFile(path, fileSystem);
    userLatinToFarsiList = std::move(merged);
    unsavedUserCorrections.clear();
}

void TtransliterationManager::setAsideUnreadableCorrectionFile(const std::filesystem::path& path) {
    // Never overwrite an earlier set-aside file: take the first name that no
    // entry of any kind has.
    auto aside = path;
    aside += std::u16string(unreadableCorrectionFileSuffix);
    for (int attempt = 1; fileSystem.entryExists(aside); ++attempt) {
        aside = path;
        aside += std::u16string(unreadableCorrectionFileSuffix) + u"." +
                 std::filesystem::path(std::to_string(attempt)).u16string();
    }
    try {
        fileSystem.renameFile(path, aside);
    } catch (const EfileError& failure) {
        // A read-only file stays where it is, and the save fails as for one.
        throw EfileError("Cannot save file \"" + displayPath(path) + "\": " + failure.what(),
                         path);
    }
}

} // namespace tolvirak
