#pragma once
#include <iostream>

namespace korvale {

// The streams a command talks through, and whether they are terminals. The
// real program passes std::cin/cout/cerr; tests pass string streams.
struct Terminal {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool inIsTerminal = false;
    bool errIsTerminal = false;
    // Width of the terminal behind `err`, for the live progress bar.
    int errColumns = 80;
};

}  // namespace korvale
