#pragma once
// Pronunciations from espeak-ng (Persian voice, IPA output) for any word,
// kept in a cache file so that a rebuild runs espeak-ng only for new words.
// espeak-ng is run as a separate program, in batches of words on its
// standard input; it is neither linked nor shipped.

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvirak::dictionary {

class TespeakPronouncer {
public:
    // command: how to start espeak-ng (a program name or path); cacheFile:
    // "word<TAB>ipa" lines, read now when it exists, rewritten by pronounce.
    TespeakPronouncer(std::string command, std::filesystem::path cacheFile);

    // Makes sure every word has a pronunciation: runs espeak-ng for the words
    // the cache lacks and saves the cache. Throws std::runtime_error when
    // espeak-ng cannot be run or answers with the wrong number of lines.
    void pronounce(const std::vector<std::u16string>& words);

    // The IPA of a word (UTF-8), or the empty string when it has none.
    const std::string& ipa(const std::u16string& word) const;

    std::size_t wordsPronouncedByEspeak() const { return spoken; }

private:
    void runEspeak(const std::vector<std::u16string>& words);
    void saveCache() const;

    std::string command;
    std::filesystem::path cacheFile;
    std::unordered_map<std::u16string, std::string> cache;
    std::size_t spoken = 0;
};

} // namespace tolvirak::dictionary
