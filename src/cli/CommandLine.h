#pragma once
#include "cli/Terminal.h"

namespace korvale {

// The `korvale` program: parses the command line and runs the command on
// the process's own terminal. Returns the exit status (ExitStatus.h).
int RunCommandLine(int argc, char** argv);

// The same on the given streams (tests).
int RunCommandLine(int argc, char** argv, const Terminal& terminal);

}  // namespace korvale
