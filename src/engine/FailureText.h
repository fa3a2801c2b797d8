#pragma once
#include <exception>
#include <string>

namespace korvale {

// The alert text of a standard exception that no stage anticipated (memory
// that ran out, a broken promise inside the engine), naming the dataset and
// the step under way: "out of memory while analysing the dataset ...".
std::string UnforeseenFailureText(const std::exception& e, const std::string& datasetPath,
                                  const std::string& step);

}  // namespace korvale
