#pragma once
// The cells of the CSV and TSV exports: numbers in "%.7E", NA for a missing
// value, Inf/-Inf; a text field quoted when it holds the separator, a quote
// or a line end.
#include <cmath>
#include <string>

#include "core/Format.h"

namespace korvale {

inline std::string TableCell(double v) {
    if (std::isnan(v)) return "NA";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    return FormatE7(v);
}

inline std::string TableField(const std::string& text, char separator) {
    if (text.find_first_of(std::string(1, separator) + "\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace korvale
