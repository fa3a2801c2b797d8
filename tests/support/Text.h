#pragma once
#include <string>

namespace korvale::testing {

// Whether `part` stands anywhere in `text` (for checks on printed output).
inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace korvale::testing
