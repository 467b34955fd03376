// Benchmarks of the engine: loading word lists, lookups, word conversion,
// alternatives, and start-up with the shipped data files in a fresh process.
//
//   build/tools/bench/engineBenchmarks
//
// "bytes_in_use" is the heap that a loaded list or engine holds (glibc's
// mallinfo2), so it reads as the memory cost of start-up.

#include "engine/alternativeWordsManagerU.h"
#include "engine/convert_by_ruleU.h"
#include "engine/transliterationManagerU.h"
#include "engine/wordListU.h"
#include "platform/files/fileSystemU.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tolvirak;

std::size_t heapInUse() {
    // uordblks is the total of bytes in allocated blocks. The difference before and after a load
    // is what the load left allocated, provided nothing else allocates in between.
    return mallinfo2().uordblks;
}

const std::u16string latinLetters = u"abcdefghijklmnopqrstuvwxyz";
const std::u16string persianLetters = u"ابپتثجچحخدذرزژس"
                                      u"شصضطظعغفقکگلمنو"
                                      u"هی";

std::u16string randomWord(std::mt19937& random, const std::u16string& letters, std::size_t minimum,
                          std::size_t maximum) {
    // The length is spread evenly over minimum to maximum inclusive; for example, 3 and 12 give 3
    // + random() % 10. maximum must not be below minimum.
    std::u16string word(minimum + random() % (maximum - minimum + 1), u' ');
    for (auto& unit : word) {
        unit = letters[random() % letters.size()];
    }
    return word;
}

struct TsyntheticDictionary {
    std::vector<std::u16string> latinWords;
    std::string bytes; // a combined.txt
};

// A dictionary like the shipped one: scrambled Latin names, scrambled Persian values.
const TsyntheticDictionary& syntheticDictionary(std::size_t lines) {
    // The cache lasts for the process, so each size is built once and gives the same words to
    // every benchmark. The generator is seeded with lines, and the returned references stay valid
    // as sizes are added, because std::map never moves its elements.
    static std::map<std::size_t, TsyntheticDictionary> made;
    auto& dictionary = made[lines];
    // An empty latinWords marks an entry that operator[] has just created.
    if (dictionary.latinWords.empty()) {
        std::mt19937 random(static_cast<unsigned>(lines));
        TwordList list;
        for (std::size_t i = 0; i < lines; ++i) {
            auto latin = randomWord(random, latinLetters, 3, 12);
            list.Add(scrambleDictionaryWord(latin) + u"=" +
                     scrambleDictionaryWord(randomWord(random, persianLetters, 2, 9)));
            dictionary.latinWords.push_back(std::move(latin));
        }
        dictionary.bytes = list.SaveToBuffer();
    }
    return dictionary;
}

void BM_LoadWordList(benchmark::State& state) {
    const auto& dictionary = syntheticDictionary(static_cast<std::size_t>(state.range(0)));
    {
        // The heap use is measured once, in its own scope before timing, so this list is freed
        // before the timed loads begin.
        const std::size_t before = heapInUse();
        TwordList list;
        list.LoadFromBuffer(dictionary.bytes);
        state.counters["bytes_in_use"] = static_cast<double>(heapInUse() - before);
    }
    for (auto _ : state) {
        TwordList list;
        list.LoadFromBuffer(dictionary.bytes);
        // DoNotOptimize on the count keeps the load from being optimized away.
        benchmark::DoNotOptimize(list.Count());
    }
    state.counters["file_bytes"] = static_cast<double>(dictionary.bytes.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadWordList)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_IndexOfName(benchmark::State& state) {
    const auto& dictionary = syntheticDictionary(static_cast<std::size_t>(state.range(0)));
    TwordList list;
    list.LoadFromBuffer(dictionary.bytes);
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < 4096; ++i) {
        // Stepping by 7919 modulo the list size spreads the 4,096 names over the dictionary. For
        // example, with 100,000 words, i = 13 picks word 2,947, since 13 × 7919 = 102,947.
        names.push_back(scrambleDictionaryWord(
            dictionary.latinWords[(i * 7919) % dictionary.latinWords.size()]));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        // i++ & 4095 cycles through the 4,096 names, because 4096 is a power of two.
        benchmark::DoNotOptimize(list.IndexOfName(names[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexOfName)->Arg(100000)->Arg(400000);

// A library folder and a per-user folder in the temporary folder.
class TbenchFolders {
public:
    explicit TbenchFolders(const std::string& combined, const std::string& hash) {
        root = std::filesystem::temp_directory_path() /
               ("tolvirak-bench-" + std::to_string(std::random_device{}()));
        // create_directories creates root along with appdata.
        std::filesystem::create_directories(root / "appdata");
        // Both files are written byte for byte, and an empty string gives an empty file.
        std::ofstream(root / "combined.txt", std::ios::binary) << combined;
        std::ofstream(root / "hash.txt", std::ios::binary) << hash;
    }
    ~TbenchFolders() { std::filesystem::remove_all(root); }
    // The library folder ends with the platform separator, the form in which the engine takes a
    // library folder.
    std::u16string library() const { return root.u16string() + platformPathSeparator(); }
    std::filesystem::path appData() const { return root / "appdata"; }

private:
    std::filesystem::path root;
};

class TbenchFileSystem final : public TforwardingFileSystem {
public:
    explicit TbenchFileSystem(std::filesystem::path appData)
        : TforwardingFileSystem(platformFileSystem()), appData(std::move(appData)) {}
    std::shared_ptr<const TfileBytes> mapFile(const std::filesystem::path& path) override {
        // mapFile passes straight on to inner, the wrapped platform file system.
        return inner.mapFile(path);
    }
    std::filesystem::path localAppDataDirectory() override { return appData; }

private:
    std::filesystem::path appData;
};

void BM_FarsiFromLatinWord(benchmark::State& state, bool dictionaryHits) {
    // The misses are 14 to 16 letters long and every dictionary word is 3 to 12, so a miss can
    // never be found in the dictionary and always goes to the rules.
    const auto& dictionary = syntheticDictionary(100000);
    TbenchFolders folders(dictionary.bytes, "");
    TbenchFileSystem fileSystem(folders.appData());
    std::mt19937 random(3);
    std::vector<std::u16string> words;
    // The 20,000 words are built before the engine, so the timed loop does nothing but convert.
    for (std::size_t i = 0; i < 20000; ++i) {
        words.push_back(dictionaryHits
                            ? dictionary.latinWords[random() % dictionary.latinWords.size()]
                            : randomWord(random, latinLetters, 14, 16));
    }
    TtransliterationManager engine(folders.library(), fileSystem);
    std::size_t i = 0;
    for (auto _ : state) {
        // The index wraps modulo 20,000, so long runs repeat the same words in the same order.
        benchmark::DoNotOptimize(engine.farsiFromLatinWord(words[i++ % words.size()]));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = words per second");
}
BENCHMARK_CAPTURE(BM_FarsiFromLatinWord, dictionaryHit, true);
BENCHMARK_CAPTURE(BM_FarsiFromLatinWord, ruleFallback, false);

void BM_AlternativeFarsiWords(benchmark::State& state) {
    std::mt19937 random(5);
    // Groups of words sharing a folding key, like a homophone table.
    TwordList hash;
    std::vector<std::u16string> words;
    const std::u16string variants = u"اوع";
    // Each of 20,000 groups takes a stem of 3 to 7 letters and makes five variants by inserting
    // one of three letters at a random position. The first variant is what the loop looks up. The
    // group's line is keyed by hashKeyFromFarsiWord of that first variant, and its value lists all
    // five separated by commas.
    for (int group = 0; group < 20000; ++group) {
        const auto stem = randomWord(random, persianLetters, 3, 7);
        std::u16string value;
        for (int k = 0; k < 5; ++k) {
            auto word = stem;
            word.insert(word.begin() + static_cast<std::ptrdiff_t>(random() % word.size()),
                        variants[random() % variants.size()]);
            value += (k ? u"," : u"") + word;
            if (k == 0) {
                words.push_back(word);
            }
        }
        hash.Add(hashKeyFromFarsiWord(words.back()) + u"=" + value);
    }
    // combined.txt is empty here, so hash.txt holds all the data.
    TbenchFolders folders("", hash.SaveToBuffer());
    TbenchFileSystem fileSystem(folders.appData());
    TtransliterationManager engine(folders.library(), fileSystem);
    TalternativeWordsManager manager(engine, folders.library(), fileSystem);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.alternativeFarsiWords(words[i++ % words.size()]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AlternativeFarsiWords);

// Runs a program with no input and no output and waits for it.
void runToEnd(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        // argv points into the strings of arguments, which outlive the spawn. The const_cast is
        // there only because posix_spawn takes char*.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input and output go to /dev/null, while standard error stays the
    // benchmark's own.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn does not search PATH, so arguments[0] must be a path, as with /usr/bin/wc.
    const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    // The file actions are needed only during the posix_spawn call.
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    int status = 0;
    // Any end other than a normal exit with status 0, a signal for instance, throws and stops the
    // benchmark.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments[0] + " failed");
    }
}

const std::string shippedData = TOLVIRAK_DEFAULT_DATA_DIR;

// What the add-in's start-up costs with the shipped combined.txt and hash.txt,
// as every user pays it: each iteration is a fresh converter process that
// loads both and gets no input, so nothing of an earlier run (a warm heap)
// helps it. bytes_in_use is the heap that the loaded engine holds;
// tools/measure-startup.sh gives the process's peak memory.
void BM_StartupWithShippedData(benchmark::State& state) {
    TbenchFolders folders("", "");
    TbenchFileSystem fileSystem(folders.appData());
    const auto library = std::filesystem::path(shippedData).u16string() + platformPathSeparator();
    {
        // The engine and the manager are built once, outside timing, only for these counters, and
        // both are freed before the loop starts.
        const std::size_t before = heapInUse();
        TtransliterationManager engine(library, fileSystem);
        TalternativeWordsManager manager(engine, library, fileSystem);
        state.counters["bytes_in_use"] = static_cast<double>(heapInUse() - before);
        state.counters["dictionary_lines"] = engine.combinedLatinToFarsiList.Count();
        state.counters["hash_lines"] = manager.farsiWordHashList.Count();
    }
    for (auto _ : state) {
        // Each iteration waits for the child to exit, so it pays for starting the process, loading
        // the data and exiting.
        runToEnd({TOLVIRAK_CONVERTER, "--data", shippedData, "--with-alternatives"});
    }
}
// UseRealTime is needed because the work happens in the child process, whose CPU time this
// process's timer would not count.
BENCHMARK(BM_StartupWithShippedData)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for the start-up: a fresh process that only reads both files.
void BM_LineCountOfShippedData(benchmark::State& state) {
    for (auto _ : state) {
        // wc -l reads both files in full, so the gap between this and the start-up is roughly the
        // converter's work beyond starting and reading.
        runToEnd({"/usr/bin/wc", "-l", shippedData + "/combined.txt", shippedData + "/hash.txt"});
    }
}
BENCHMARK(BM_LineCountOfShippedData)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// BENCHMARK_MAIN supplies main with the default console reporter; this file prints no ratios.
BENCHMARK_MAIN();
