// Runs a fuzz target on files without libFuzzer, so that any compiler and the
// Windows build replay the committed corpora:
//   <target>Replay FILE_OR_FOLDER...
// A folder stands for every file in it, in name order. Every input runs; each
// failed check is printed with its input, and any makes the exit status 1.
#include "tests/fuzz/fuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path argument(argv[i]);
        if (!std::filesystem::is_directory(argument)) {
            inputs.push_back(argument);
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(argument)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER... (no input found)\n", argv[0]);
        return 2;
    }
    tolvirak::fuzz::throwOnFailedCheck = true;
    std::size_t failed = 0;
    for (const auto& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
            return 2;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // Printed first, so that a crash still names its input.
        std::fprintf(stderr, "input %s\n", input.string().c_str());
        std::fflush(stderr);
        try {
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
        } catch (const tolvirak::fuzz::EfuzzCheckFailed& failure) {
            std::fprintf(stderr, "FAILED %s: %s\n", input.string().c_str(), failure.what());
            ++failed;
        }
    }
    std::printf("%zu inputs replayed, %zu failed\n", inputs.size(), failed);
    return failed == 0 ? 0 : 1;
}
