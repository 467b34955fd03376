#pragma once
// The dictionary model: how likely a Persian word is (the spoken frequency
// list first, the written one for words it lacks, conjugated forms after
// their verb), how likely each Latin spelling of it is (its pronunciations
// from the lexicons, espeak-ng and the verb and clitic morphology, spelled as people
// type them, with an ezafe "-e" or "-ye" now and then), and for each Latin
// form the Persian word with the highest product of the two.

#include "engine/wordListU.h"
#include "tools/dictionaryBuilder/espeakPronouncer.h"
#include "tools/dictionaryBuilder/latinSpellings.h"
#include "tools/dictionaryBuilder/lexiconSources.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace tolvirak::dictionary {

struct Tlexicon {
    TwordCounts spokenCounts;  // subtitles: the register people type
    TwordCounts writtenCounts; // written text: for words the spoken list lacks
    std::unordered_set<std::u16string> nouns;      // tagged so in the written list
    std::unordered_set<std::u16string> adjectives; // the same
    std::unordered_set<std::u16string> uncounted;  // in the written list without a count
    std::vector<std::u16string> names;             // given names, surnames, places
    std::vector<Tverb> verbs;
    Tpronunciations ipaDictionary;
    Tpronunciations wikipron;
    std::vector<std::pair<std::string, std::u16string>> latinPersianPairs;
};

// Reads the six source files from a lexicon folder (names as in its SOURCES.md)
// and the name lists from namesFolder (readNameLists); an empty namesFolder
// reads no names.
Tlexicon readLexicon(const std::filesystem::path& folder,
                     const std::filesystem::path& namesFolder = {});

struct TbuilderSettings {
    // Weights of the pronunciation sources of one word.
    double ipaDictionaryWeight = 1.0;
    double wikipronWeight = 0.5;
    double espeakWeight = 1.0;
    double verbMorphologyWeight = 1.0;
    // Share of the ezafe spellings (word + "e" or "ye"; + "eh" this much of it).
    double ezafeShare = 0.1;
    double ezafeWithHShare = 0.15;
    // Prior of a word only the written list has, relative to its share there.
    double writtenOnlyWeight = 0.1;
    // Prior of a conjugated form no list has, per occurrence of its verb's forms.
    double unattestedVerbFormWeight = 0.001;
    double unattestedWordPrior = 1e-8;
    // Words with a clitic: the least count of a base word in the spoken list,
    // and the weight of a clitic form no list has (times its ending's share).
    double cliticBaseMinimumCount = 50;
    double unattestedCliticFormWeight = 0.3;
    // The -i form of every noun, adjective and name, and the spoken plural
    // -aa of every noun: their share of the base's prior (times
    // unattestedCliticFormWeight) when no list has them (0: none). An -i
    // form of a name, or one the written list holds without a count, has at
    // least namePrior.
    double nisbaShare = 0.5;
    double spokenPluralShare = 0.02;
    // Weight of the composed pronunciation of an -i or -aa form that a list
    // has, beside its own; it then also has at least the prior it would have
    // from its base (0: its own pronunciations and prior only).
    double attestedComposedWeight = 0.5;
    // Share of a pronunciation with the base's last short vowel dropped
    // before a vowel-initial ending or the ezafe (nazre), of the full one.
    double elisionShare = 0.1;
    // Prior of a name that no frequency list has (0: no names).
    double namePrior = 2e-7;
    // Spelling habits (latinSpellings.h).
    TspellingHabits habits{.doubledSBetweenVowels = 0.3,
                           .doubledS = 0.1,
                           .doubledConsonant = 0.01,
                           .gForQ = 0.05,
                           .jForZh = 0.1,
                           .eForGlottalBeforeI = 0.3,
                           .eForYBeforeI = 0.15};
    // Lines for a word followed by "?" or ",": their share of the word's score,
    // and the least score of a word that gets them.
    double signShare = 0.02;
    double signMinimumScore = 1e-7;
    // How many times its score a line ranks for a place in the file when its
    // Latin form has an apostrophe and its word ع or a hamza: people who type
    // the apostrophe write formal words, rare in the spoken list (sa'el for
    // سائل), and only the dictionary gives them the letters.
    double apostropheLineWeight = 15;
    // Spellings scoring less are dropped at once; well below the lowest
    // score that makes a line (the builder prints it), this only saves memory.
    double leastCandidateScore = 1e-9;
    // Most lines in combined.txt (the engine loads it whole at start-up).
    std::size_t maximumLines = 204000;
    // Of those, the places kept for names and words in -i that rank lower.
    std::size_t nameLines = 10000;

    // Sets a setting by its name here ("ezafeShare=0.05"); false for an
    // unknown name or a value that is not a number.
    bool set(std::string_view assignment);
};

struct TdictionaryEntry {
    std::string latin;     // lower case, as farsiFromLatinWord looks it up
    std::u16string persian;
    double score;
};

struct TbuiltDictionary {
    std::vector<TdictionaryEntry> entries;    // sorted by Latin form
    std::vector<std::u16string> hashLines;    // "key=word,word,...", sorted by key
    std::size_t words = 0;                    // Persian words with a pronunciation
    std::size_t latinForms = 0;               // Latin forms considered
    double lowestScore = 1.0;                 // of the lines kept
};

// Builds the dictionary; runs espeak-ng (through pronouncer) for words without
// a cached pronunciation.
TbuiltDictionary buildDictionary(const Tlexicon& lexicon, TespeakPronouncer& pronouncer,
                                 const TbuilderSettings& settings);

// The lines of combined.txt: scrambled Latin form "=" scrambled Persian word.
TwordList combinedFileLines(const TbuiltDictionary& dictionary);
// The lines of hash.txt.
TwordList hashFileLines(const TbuiltDictionary& dictionary);

// What the character rules alone make of a Latin form, signs included.
std::u16string ruleConversion(std::string_view latin);

} // namespace tolvirak::dictionary
