#pragma once
#include <stdexcept>
#include <string>

namespace korvale {

// A failure whose text is shown to the user as it stands, in an alert titled
// "Korvale Error". The driver catches it per dataset, logs it and goes on
// with the next file.
struct MessageError : std::runtime_error {
    explicit MessageError(const std::string& text) : std::runtime_error(text) {}
};

// Thrown when the user asked to stop: the file ends without an alert.
inline constexpr int kStopCode = 101;

// The alert text for anything the engine did not anticipate.
inline constexpr const char* kUnidentifiedErrorText =
    "There was an unidentified error in Korvale.  A better programmer than Quent would have "
    "given a more descriptive error message here.";

}  // namespace korvale
