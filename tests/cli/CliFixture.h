#pragma once
#include <gtest/gtest.h>

#include <QSettings>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "support/TempDir.h"

namespace korvale::testing {

// The user's settings store of these tests lives in a folder of their own.
// QSettings reads XDG_CONFIG_HOME once per process, so the variable is set
// during static initialisation, before any test runs.
inline TempDir& CliConfigHome() {
    static TempDir dir;
    return dir;
}
inline const bool kCliConfigHomeSet = [] {
    setenv("XDG_CONFIG_HOME", CliConfigHome().path().c_str(), 1);
    unsetenv("XDG_DESKTOP_DIR");
    return true;
}();

// Empties the user's store.
inline void ClearUserStore() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Korvale", "Korvale");
    store.clear();
    store.sync();
}

struct Invocation {
    int status = -1;
    std::string out, err;
};

// Runs `korvale ARGS...` on string streams (neither stream a terminal unless
// asked), with `input` as its standard input.
inline Invocation Invoke(std::vector<std::string> args, const std::string& input = "",
                         bool inputIsTerminal = false) {
    args.insert(args.begin(), "korvale");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::istringstream in(input);
    std::ostringstream out, err;
    Terminal terminal{in, out, err, inputIsTerminal, false, 80};
    Invocation result;
    result.status = RunCommandLine(static_cast<int>(args.size()), argv.data(), terminal);
    result.out = out.str();
    result.err = err.str();
    return result;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override { ClearUserStore(); }
    void TearDown() override { ClearUserStore(); }
};

}  // namespace korvale::testing
