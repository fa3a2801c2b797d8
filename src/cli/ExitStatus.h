#pragma once
#include <stdexcept>
#include <string>

namespace korvale {

// The exit statuses of `korvale`.
enum ExitStatus : int {
    kExitCompleted = 0,  // the run (or command) completed
    kExitError = 1,      // it ended after an error
    kExitUsage = 2,      // the command line was wrong
    kExitStopped = 3,    // the run was stopped by the user
};

// A mistake on the command line; its text names what is wrong.
struct UsageError : std::runtime_error {
    explicit UsageError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace korvale
