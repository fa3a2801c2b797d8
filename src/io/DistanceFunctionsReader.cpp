#include "io/DistanceFunctionsReader.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/Format.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

}  // namespace

DistanceFunctions ParseDistanceFunctions(const std::string& bytes, const std::string& path) {
    if (!IsValidUtf8(bytes)) throw ResultsReadError(path, 0, "is not UTF-8 text");
    DistanceFunctions d;
    std::size_t start = 0, number = 0;
    bool headed = false;
    while (start <= bytes.size()) {
        std::size_t lf = bytes.find('\n', start);
        std::string line = bytes.substr(start, lf == std::string::npos ? lf : lf - start);
        start = lf == std::string::npos ? bytes.size() + 1 : lf + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '#') {
            if (!headed) d.comments.push_back(line.substr(1));
            continue;
        }
        std::vector<std::string> fields = SplitTabs(line);
        if (!headed) {
            d.table.headings = fields;
            d.table.columns.assign(fields.size(), {});
            headed = true;
            continue;
        }
        if (fields.size() != d.table.headings.size())
            throw ResultsReadError(path, number,
                                   "a row has " + std::to_string(fields.size()) +
                                       " columns, expected " +
                                       std::to_string(d.table.headings.size()));
        for (std::size_t c = 0; c < fields.size(); ++c) {
            const std::string& f = fields[c];
            if (f == "NA") {
                d.table.columns[c].push_back(std::numeric_limits<double>::quiet_NaN());
                continue;
            }
            std::size_t used = 0;
            auto v = ParseDoubleC(f, &used);
            if (!v || used != f.size() || f.empty())
                throw ResultsReadError(
                    path, number,
                    "column \"" + d.table.headings[c] + "\" is not a number: \"" + f + "\"");
            d.table.columns[c].push_back(std::isnan(*v) ? std::numeric_limits<double>::quiet_NaN()
                                                        : *v);
        }
    }
    if (!headed) throw ResultsReadError(path, 0, "has no heading row");
    return d;
}

DistanceFunctions ReadDistanceFunctions(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ResultsReadError(path, 0, "cannot be opened for reading");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseDistanceFunctions(bytes, path);
}

}  // namespace korvale
