/*
 * Builds one alert text from an exception, a dataset path and an optional step name, with separate
 * wording and advice when memory ran out.
 */
#include "engine/FailureText.h"

#include <new>

namespace korvale {

std::string UnforeseenFailureText(const std::exception& e, const std::string& datasetPath,
                                  const std::string& step) {
    // The cast also matches classes derived from std::bad_alloc, such as
    // std::bad_array_new_length.
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    std::string text =
        memory ? "out of memory" : "an internal error (" + std::string(e.what()) + ")";
    text += " while analysing the dataset \"" + datasetPath + "\"";
    if (!step.empty()) text += ", at the step \"" + step + "\"";
    text += memory ? ". The analysis needs more memory than the machine could give; a smaller "
                     "region, fewer crystals or fewer simulations need less."
                   : ".";
    return text;
}

}  // namespace korvale
