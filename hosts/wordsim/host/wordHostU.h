#pragma once
// The stand-in Word as a program: it loads and connects the add-in, types
// the lines it is given key by key through the add-in's key path, runs the
// commands among them (ribbon clicks by Id or caption, Ctrl+T, selections),
// prints the document and saves it.

#include "hosts/wordsim/host/addinLoaderU.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace tolvirak {

// The longest line of input, in bytes without its line end.
inline constexpr std::size_t maximumInputLineBytes = 1 << 20;

// Exit statuses: done; stopped at bad input or a failure (nothing saved);
// the command line was wrong.
inline constexpr int wordHostDone = 0;
inline constexpr int wordHostFailed = 1;
inline constexpr int wordHostUsage = 2;

struct TwordHostStreams {
    std::istream& input;
    // Standard input is a terminal: with no input named, a sample is shown.
    bool inputIsTerminal;
    std::ostream& output;
    std::ostream& errors;
};

// Runs the program with its arguments (without the program's name) and
// returns its exit status. Messages name the program "tolvirak-word".
int runWordHost(const std::vector<std::string>& arguments, TaddinLoader& loader,
                const TwordHostStreams& streams);

} // namespace tolvirak
