/*
 * Hands the arguments to RunCommandLine and returns its result as exit status.
 */
#include "cli/CommandLine.h"

int main(int argc, char** argv) { return korvale::RunCommandLine(argc, argv); }
