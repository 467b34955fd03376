// Loading any correction file and saving one correction: input
// "flags latin 0xFF persian 0xFF file". The file becomes usercorrections.txt
// in a fresh per-user folder, an engine starts over it and records
// latin = persian; a second engine then starts over the result.
//
// Flags: 1 an earlier set-aside file ".unreadable" exists, 2 ".unreadable.1"
// exists, 4 a temporary file of an interrupted save is left in the folder,
// 8 there is no correction file at all.
#include "engine/transliterationManagerU.h"
#include "platform/files/tests/testFileSystem.h"
#include "tests/fuzz/fuzzSupport.h"
#include "tests/support/temporaryFolder.h"

#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace tolvirak;
using tolvirak::fuzz::check;
using tolvirak::fuzz::printable;

namespace fs = std::filesystem;

// Used as a path relative to the per-user folder, and in string form it is also compared with the
// bare file names that filesIn returns.
const fs::path correctionFile = "usercorrections.txt";
// Left by a process that no longer runs (no process has the largest identifier).
const std::string staleTemporaryFile = "usercorrections.txt.4294967295.0123abcd.tmp";

// Maps each entry's file name to its whole contents, so that snapshots of the folder taken at
// different steps can be compared name by name; a missing folder gives an empty map instead of
// letting directory_iterator throw.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) {
        return files;
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // In C++20 u8string yields char8_t, so its bytes are copied into a std::string to key the
        // map.
        const auto name = entry.path().filename().u8string();
        files[std::string(name.begin(), name.end())] = bytes.str();
    }
    return files;
}

// True for the base name and for the base followed by a dot and one or more digits:
// ".unreadable.12" passes, while ".unreadable." and ".unreadable.1a" do not.
bool setAsideName(const std::string& name) {
    const std::string base = "usercorrections.txt.unreadable";
    if (name == base) {
        return true;
    }
    if (!name.starts_with(base + ".") || name.size() == base.size() + 1) {
        return false;
    }
    return name.find_first_not_of("0123456789", base.size() + 1) == std::string::npos;
}

// The name that a file set aside now takes: the first free one.
std::string freeSetAsideName(const std::map<std::string, std::string>& files) {
    // With flags 1 and 2 both set, the base and ".1" are taken, so the loop ends at ".2"; with
    // only flag 2, the base itself is free and is returned.
    std::string name = "usercorrections.txt.unreadable";
    for (int attempt = 1; files.count(name); ++attempt) {
        name = "usercorrections.txt.unreadable." + std::to_string(attempt);
    }
    return name;
}

// A library folder holding only the small dictionary, which both engines below start over.
struct Tlibrary {
    testing::TtemporaryFolder folder;
    Tlibrary() { folder.write("combined.txt", fuzz::smallDictionary()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and kept for every later one, so the dictionary is written only
    // once.
    static const Tlibrary library;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // An empty input gives flags 0 and, since missing parts are empty, an existing but empty
    // correction file and empty words.
    const unsigned flags = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
    if (!input.empty()) {
        input.remove_prefix(1);
    }
    // With a count of 3, any 0xFF after the second one stays in the file part, so the file can
    // hold any bytes.
    const auto parts = fuzz::splitInput(input, 3);
    const std::u16string latin = fuzz::textFromBytes(parts[0]);
    const std::u16string persian = fuzz::textFromBytes(parts[1]);
    const std::string original(parts[2]);
    const bool fileExists = (flags & 8) == 0;

    testing::TtemporaryFolder appData;
    const fs::path folder = appData.path() / "Tolvirak Common";
    // Created even when no file is written, so that under flag 8 the engine starts over an
    // existing folder with no correction file.
    fs::create_directory(folder);
    if (fileExists) {
        appData.write("Tolvirak Common" / correctionFile, original);
    }
    if (flags & 1) {
        appData.write("Tolvirak Common/usercorrections.txt.unreadable", "set aside earlier");
    }
    if (flags & 2) {
        appData.write("Tolvirak Common/usercorrections.txt.unreadable.1", "and later");
    }
    if (flags & 4) {
        appData.write("Tolvirak Common/" + staleTemporaryFile, "\xEF\xBB\xBFhalf a sa");
    }
    const auto before = filesIn(folder);
    const auto originalLines = fuzz::referenceLines(original);
    // Unreadable means the reference reading refuses the bytes or they hold a U+0000, which the
    // reference reading would stop at rather than reject; a missing file counts as readable.
    const bool readable =
        !fileExists || (originalLines && original.find('\0') == std::string::npos);

    testing::TtestFileSystem files(appData.path());
    std::unique_ptr<TtransliterationManager> engine;
    try {
        engine = std::make_unique<TtransliterationManager>(library.folder.withSeparator(), files);
    } catch (const std::exception& error) {
        // fail does not return, so engine is set from here on.
        fuzz::fail(std::string("the engine did not start: ") + error.what());
    }
    if (fileExists && readable) {
        check(fuzz::linesOf(engine->userLatinToFarsiList) == *originalLines,
              "the loaded corrections are not the lines of the file");
    }
    const auto started = filesIn(folder);
    // Starting must remove the stale temporary file but leave every other file byte for byte as it
    // was, an unreadable correction file included; setting that one aside is only checked after
    // the save.
    check(started.count(staleTemporaryFile) == 0,
          "a temporary file of an interrupted save is still there after the start");
    for (const auto& [name, bytes] : before) {
        if (name != staleTemporaryFile) {
            check(started.count(name) && started.at(name) == bytes,
                  name + " changed when the engine started");
        }
    }

    const auto listBefore = fuzz::linesOf(engine->userLatinToFarsiList);
    const bool holdable = fuzz::representable(latin) && fuzz::representable(persian);
    try {
        engine->addOrUpdateWordConversionToUserLatinToFarsiList(latin, persian, persian);
    } catch (const std::exception& error) {
        // Refusing a pair that cannot be one line with an error is sound too.
        check(!holdable, std::string("the correction was not saved: ") + error.what());
    }
    const auto listAfter = fuzz::linesOf(engine->userLatinToFarsiList);
    // An empty Latin word is checked neither way; otherwise a pair that fits on one line must be
    // recorded, and one that does not must leave the list unchanged.
    if (!latin.empty() && holdable) {
        check(engine->userLatinToFarsiList.Values(latin) == persian &&
                  engine->userLatinToFarsiList.IndexOfName(latin) >= 0,
              printable(latin) + " = " + printable(persian) + " was not recorded");
    } else if (!latin.empty()) {
        check(listAfter == listBefore, printable(latin) + " = " + printable(persian) +
                                           " cannot be one line, yet it was recorded");
    }

    const auto after = filesIn(folder);
    for (const auto& [name, bytes] : after) {
        // Only the correction file and set-aside names may remain after the save, so a temporary
        // file the save left behind fails here.
        check(name == correctionFile.string() || setAsideName(name),
              name + " was left in the per-user folder");
    }
    for (const auto& [name, bytes] : before) {
        if (setAsideName(name)) {
            check(after.count(name) && after.at(name) == bytes, name + " was changed");
        }
    }
    // Computed from the names before the save; for example, with only flag 1 set this is
    // ".unreadable.1".
    const std::string aside = freeSetAsideName(before);
    for (const auto& [name, bytes] : after) {
        // A new set-aside file may appear only when the file was unreadable, and then only under
        // the first free name.
        check(!setAsideName(name) || before.count(name) || (!readable && name == aside),
              name + " appeared, but nothing needed setting aside there");
    }
    if (!readable) {
        const bool inPlace =
            after.count(correctionFile.string()) && after.at(correctionFile.string()) == original;
        const bool setAside = after.count(aside) && after.at(aside) == original;
        check(inPlace || setAside, "the unreadable correction file was lost");
        check(!after.count(aside) || setAside, aside + " is not the unreadable file's bytes");
        // A changed list means the save wrote the correction file, so the unreadable bytes must
        // already be under the set-aside name.
        if (listAfter != listBefore) {
            check(setAside, "the unreadable correction file was not set aside before the save");
        }
    }

    std::unique_ptr<TtransliterationManager> restarted;
    try {
        restarted =
            std::make_unique<TtransliterationManager>(library.folder.withSeparator(), files);
    } catch (const std::exception& error) {
        fuzz::fail(std::string("the engine did not start again: ") + error.what());
    }
    // The second engine, over the same folders, must load exactly the list the first one held
    // after the save, whether or not that save took place.
    check(fuzz::linesOf(restarted->userLatinToFarsiList) == listAfter,
          "the saved corrections do not load as the list that was saved");
    return 0;
}
