#pragma once
#include <string>

namespace CLI {
class App;
}

namespace korvale {

// "unknown command \"rnu\": did you mean run?" when the first word after the
// program (or after a command that takes commands, as `settings`) names no
// command of `app`; empty when it does or is an option. Words after the
// command are left to the parser.
std::string UnknownCommandProblem(CLI::App& app, int argc, char** argv);

}  // namespace korvale
