#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace korvale::testing {

// The real `korvale` program: the tests run from <build>/tests.
inline std::filesystem::path KorvaleBinary() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "korvale";
}

struct ChildResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

// Starts `argv` (argv[0] is the program's path, looked up in PATH) with
// /dev/null as its input and its output streams in the two files.
inline pid_t StartChild(const std::vector<std::string>& argv, const std::string& outPath,
                        const std::string& errPath) {
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devnull, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<std::string> copy = argv;
        std::vector<char*> args;
        for (std::string& a : copy) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// The exit status of a started child, or 128 + the signal that ended it.
inline int WaitForChild(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `argv` to its end; its output streams are collected through files in
// `scratch`.
inline ChildResult RunChild(const std::vector<std::string>& argv, const TempDir& scratch) {
    static int serial = 0;
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(serial++);
    const std::string outPath = scratch.file("child-out-" + tag);
    const std::string errPath = scratch.file("child-err-" + tag);
    ChildResult result;
    result.status = WaitForChild(StartChild(argv, outPath, errPath));
    result.out = TempDir::read(outPath);
    result.err = TempDir::read(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

// `korvale ARGS...` in a child process.
inline ChildResult RunKorvale(const std::vector<std::string>& args, const TempDir& scratch) {
    std::vector<std::string> argv = {KorvaleBinary().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv, scratch);
}

// Whether this process may make a mount namespace of its own (to mount a
// small or read-only file system that nobody else sees).
inline bool PrivateMountsAllowed() {
    static const bool allowed = [] {
        TempDir scratch;
        return RunChild({"unshare", "-m", "true"}, scratch).status == 0;
    }();
    return allowed;
}

}  // namespace korvale::testing
