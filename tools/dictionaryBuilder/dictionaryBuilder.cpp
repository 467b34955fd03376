// dictionaryBuilder: writes the shipped dictionary (combined.txt) and the
// homophone table (hash.txt) from the lexicon sources.
//
//   dictionaryBuilder [--lexicon DIR] [--names DIR] [--output DIR] [--cache FILE]
//                     [--espeak COMMAND] [--lines N]
//                     [--set NAME=VALUE]...   (a model setting, see dictionaryModel.h)
//
// espeak-ng gives the pronunciations that the lexicons lack; its answers are
// kept in the cache file, so a rebuild with the same sources runs it only for
// new words.

#include "platform/files/fileSystemU.h"
#include "tools/dictionaryBuilder/dictionaryModel.h"
#include "tools/dictionaryBuilder/espeakPronouncer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

namespace {

// The Persian given names, surnames and provinces of Debian's php-faker.
constexpr const char* defaultNamesFolder = "/usr/share/php/Faker/Provider/fa_IR";

// Prints the accepted options to standard error and returns 2, the exit status main uses for every
// option it cannot read.
int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--lexicon DIR] [--names DIR] [--output DIR] [--cache FILE] "
                 "[--espeak COMMAND] [--lines N] [--set NAME=VALUE]...\n",
                 program);
    return 2;
}

} // namespace

// Reads the options, builds the dictionary, writes both files and reports counts; it returns 0 on
// success, 1 when any step throws and 2 for a bad option.
int main(int argc, char** argv) {
    using namespace tolvirak;
    using namespace tolvirak::dictionary;
    std::filesystem::path lexiconFolder = TOLVIRAK_DEFAULT_LEXICON_DIR;
    std::filesystem::path namesFolder = defaultNamesFolder;
    std::filesystem::path outputFolder = TOLVIRAK_DEFAULT_DATA_DIR;
    std::filesystem::path cacheFile = TOLVIRAK_DEFAULT_ESPEAK_CACHE;
    std::string espeakCommand = "espeak-ng";
    TbuilderSettings settings;
    // An option that needs a value but comes last, or any unknown option, falls through to the
    // usage message.
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--lexicon") == 0 && hasValue) {
            lexiconFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--names") == 0 && hasValue) {
            namesFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--output") == 0 && hasValue) {
            outputFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--cache") == 0 && hasValue) {
            cacheFile = argv[++i];
        } else if (std::strcmp(argv[i], "--espeak") == 0 && hasValue) {
            espeakCommand = argv[++i];
        } else if (std::strcmp(argv[i], "--lines") == 0 && hasValue) {
            try {
                // std::stoul throws when the text has no leading digits, which becomes the usage
                // error; text after the digits is ignored, so "10x" reads as 10.
                settings.maximumLines = std::stoul(argv[++i]);
            } catch (const std::exception&) {
                return usage(argv[0]);
            }
        } else if (std::strcmp(argv[i], "--set") == 0 && hasValue) {
            // TbuilderSettings::set splits at the first '=' and needs the whole value to parse as
            // a number; after the increment argv[i] is the assignment itself, so the message shows
            // it.
            if (!settings.set(argv[++i])) {
                std::fprintf(stderr, "%s: unknown setting or bad value: %s\n", argv[0], argv[i]);
                return 2;
            }
        } else {
            return usage(argv[0]);
        }
    }

    try {
        const auto start = std::chrono::steady_clock::now();
        // Names are read only when namePrior is positive; then a missing names folder stops the
        // build before any lexicon file is read or espeak-ng is run.
        if (settings.namePrior > 0 && !std::filesystem::is_directory(namesFolder)) {
            throw std::runtime_error("No name lists in \"" + displayPath(namesFolder) +
                                     "\" (Debian package php-faker: "
                                     "scripts/install-packages.sh dictionary)");
        }
        // An empty names path makes readLexicon skip the name lists, so they stay out of the
        // vocabulary.
        const Tlexicon lexicon = readLexicon(
            lexiconFolder, settings.namePrior > 0 ? namesFolder : std::filesystem::path());
        // Earlier espeak-ng answers come from the cache file, so wordsPronouncedByEspeak counts
        // only the words first pronounced in this run.
        TespeakPronouncer pronouncer(espeakCommand, cacheFile);
        const TbuiltDictionary dictionary = buildDictionary(lexicon, pronouncer, settings);
        // The output folder is checked only after the whole build has run, and it is never created
        // here.
        if (!std::filesystem::is_directory(outputFolder)) {
            throw std::runtime_error("No output folder \"" + displayPath(outputFolder) + "\"");
        }
        combinedFileLines(dictionary).SaveToFile(outputFolder / "combined.txt");
        hashFileLines(dictionary).SaveToFile(outputFolder / "hash.txt");
        const auto seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The report goes to standard error; the time is steady-clock seconds from before the
        // lexicon is read to after both files are saved.
        std::cerr << "words with a pronunciation: " << dictionary.words
                  << "\nLatin forms considered: " << dictionary.latinForms
                  << "\nwords pronounced by espeak-ng in this run: "
                  << pronouncer.wordsPronouncedByEspeak()
                  << "\ncombined.txt lines: " << dictionary.entries.size()
                  << " (lowest score kept " << dictionary.lowestScore << ")"
                  << "\nhash.txt lines: " << dictionary.hashLines.size() << "\ntime: " << seconds
                  << " s\n";
    } catch (const std::exception& error) {
        // Any std::exception from reading, pronouncing, building or saving ends here with status
        // 1.
        std::fprintf(stderr, "dictionaryBuilder: %s\n", error.what());
        return 1;
    }
    return 0;
}
