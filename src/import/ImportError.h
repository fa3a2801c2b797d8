#pragma once
#include <string>

#include "core/Errors.h"

namespace korvale {

// A source that cannot be imported; the text names the file and where in it
// (row and column, or page) the fault lies.
struct ImportError : MessageError {
    explicit ImportError(const std::string& text) : MessageError(text) {}
};

}  // namespace korvale
