// The results-file reader on arbitrary bytes: it must read them or end with a
// ResultsReadError, never crash, hang or raise anything else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "io/ResultsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        korvale::ParseResults(bytes, "fuzz.Korvale");
    } catch (const korvale::ResultsReadError&) {
    }
    return 0;
}
