#include "tools/dictionaryBuilder/espeakPronouncer.h"

#include "platform/files/fileSystemU.h"
#include "platform/text/textU.h"
#include "tools/dictionaryBuilder/lexiconSources.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <unordered_set>

namespace tolvirak::dictionary {

namespace {

constexpr std::size_t batchSize = 20000;

// A path as one word for the shell: in single quotes, each quote closed,
// escaped and reopened.
std::string shellQuoted(const std::filesystem::path& path) {
    std::string result = "'";
    for (const char c : path.string()) {
        if (c == '\'') {
            result += "'\\''";
        } else {
            result += c;
        }
    }
    return result + "'";
}

} // namespace

TespeakPronouncer::TespeakPronouncer(std::string command, std::filesystem::path cacheFile)
    : command(std::move(command)), cacheFile(std::move(cacheFile)) {
    if (!std::filesystem::exists(this->cacheFile)) {
        return;
    }
    const auto lines = readLines(this->cacheFile);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto tab = lines[i].find('\t');
        const auto word = tab == std::string::npos ? std::nullopt : decodeUtf8(lines[i].substr(0, tab));
        if (!word) {
            throwBadLine(this->cacheFile, i + 1, "expected \"word<TAB>ipa\" (delete the cache to rebuild it)");
        }
        cache[*word] = lines[i].substr(tab + 1);
    }
}

const std::string& TespeakPronouncer::ipa(const std::u16string& word) const {
    static const std::string none;
    const auto it = cache.find(word);
    return it == cache.end() ? none : it->second;
}

void TespeakPronouncer::pronounce(const std::vector<std::u16string>& words) {
    std::vector<std::u16string> missing;
    std::unordered_set<std::u16string> seen;
    for (const auto& word : words) {
        if (!word.empty() && !cache.contains(word) && seen.insert(word).second) {
            missing.push_back(word);
        }
    }
    if (missing.empty()) {
        return;
    }
    std::sort(missing.begin(), missing.end());
    for (std::size_t start = 0; start < missing.size(); start += batchSize) {
        const auto end = std::min(missing.size(), start + batchSize);
        std::cerr << "espeak-ng: words " << start + 1 << "-" << end << " of " << missing.size()
                  << "\n";
        runEspeak({missing.begin() + static_cast<std::ptrdiff_t>(start),
                   missing.begin() + static_cast<std::ptrdiff_t>(end)});
        saveCache();
    }
}

void TespeakPronouncer::runEspeak(const std::vector<std::u16string>& words) {
    const auto input = std::filesystem::path(cacheFile).concat(".in");
    const auto output = std::filesystem::path(cacheFile).concat(".out");
    // The two batch files go away however the run ends.
    struct TremoveOnExit {
        std::filesystem::path first, second;
        ~TremoveOnExit() {
            std::error_code ignored;
            std::filesystem::remove(first, ignored);
            std::filesystem::remove(second, ignored);
        }
    } cleanup{input, output};
    {
        std::ofstream file(input, std::ios::binary);
        for (const auto& word : words) {
            file << encodeUtf8(word) << '\n';
        }
        if (!file.flush()) {
            throw std::runtime_error("Cannot write \"" + displayPath(input) + "\"");
        }
    }
    const std::string line = command + " -q --ipa -v fa < " + shellQuoted(input) + " > " +
                             shellQuoted(output);
    if (std::system(line.c_str()) != 0) {
        throw std::runtime_error("espeak-ng failed: " + line);
    }
    auto answers = readLines(output);
    // A final line break may leave one empty line more.
    if (answers.size() == words.size() + 1 && answers.back().empty()) {
        answers.pop_back();
    }
    if (answers.size() != words.size()) {
        throw std::runtime_error("espeak-ng answered " + std::to_string(answers.size()) +
                                 " lines for " + std::to_string(words.size()) + " words: " + line);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string ipa = answers[i];
        ipa.erase(0, ipa.find_first_not_of(" \t"));
        ipa.erase(ipa.find_last_not_of(" \t") + 1);
        cache[words[i]] = std::move(ipa);
    }
    spoken += words.size();
}

void TespeakPronouncer::saveCache() const {
    std::vector<const std::pair<const std::u16string, std::string>*> entries;
    entries.reserve(cache.size());
    for (const auto& entry : cache) {
        entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string text;
    for (const auto* entry : entries) {
        text += encodeUtf8(entry->first) + '\t' + entry->second + '\n';
    }
    saveFileSafely(platformFileSystem(), cacheFile, text);
}

} // namespace tolvirak::dictionary
