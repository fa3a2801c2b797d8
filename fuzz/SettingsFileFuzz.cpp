// The reader of `korvale run --settings FILE` on arbitrary bytes: every key
// is taken or refused with a UsageError that names it; nothing else.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "cli/ExitStatus.h"
#include "cli/RunCommand.h"
#include "cli/Terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh name for every input: QSettings keeps parsed files by name and
    // would otherwise answer from an earlier input.
    static unsigned serial = 0;
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp");
    }();
    const std::string path = folder + "/korvale-fuzz-settings-" + std::to_string(getpid()) + "-" +
                             std::to_string(serial++) + ".ini";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        (void)korvale::CollectOverrides(path, {});
    } catch (const korvale::UsageError&) {
    }
    std::remove(path.c_str());
    return 0;
}
