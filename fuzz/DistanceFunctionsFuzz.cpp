// The .GFJ reader and the G, F and J charts on arbitrary bytes: they must
// read them or end with a ResultsReadError, never crash, hang or raise
// anything else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "io/DistanceFunctionsReader.h"
#include "plot/DistanceChartModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const korvale::DistanceFunctions d = korvale::ParseDistanceFunctions(bytes, "fuzz.GFJ");
        for (std::size_t f = 0; f < korvale::plot::kDistanceFunctionCount; ++f) {
            try {
                korvale::plot::MakeDistanceChart(d, f);
            } catch (const korvale::ResultsReadError&) {
            }
        }
    } catch (const korvale::ResultsReadError&) {
    }
    return 0;
}
