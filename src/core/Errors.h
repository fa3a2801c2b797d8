#pragma once
#include <exception>
#include <stdexcept>
#include <string>

namespace korvale {

// Every failure the engine throws derives from std::exception and falls in
// one of three kinds, each with its own fate in the driver's file policy:
//
// - RunEnded: the dataset file ends without an alert of its own and the run
//   is not completed. The user's stop (StopRequested) and a failure whose
//   alert its thrower has already posted (AlreadyReported).
// - MessageError: the text is written to the run log and shown in an alert
//   titled "Korvale Error"; the file ends and the run is not completed.
// - ProgrammingError (and anything else): a fault of Korvale itself. It
//   passes the file policy untouched, so the front end reports it with the
//   unidentified-error alert; it is never taken for a user's stop.
struct RunEnded : std::exception {};

// The user asked to stop (thrown at every stop check).
struct StopRequested : RunEnded {
    const char* what() const noexcept override { return "the run was stopped"; }
};

// The thrower has told the user already (its own alert was posted).
struct AlreadyReported : RunEnded {
    const char* what() const noexcept override { return "the failure was reported in an alert"; }
};

// A failure whose text is shown to the user as it stands, in an alert titled
// "Korvale Error". The driver catches it per dataset, logs it and goes on
// with the next file.
struct MessageError : std::runtime_error {
    explicit MessageError(const std::string& text) : std::runtime_error(text) {}
};

// A broken promise inside the engine (the size data of a kind the shape is
// not, a read past the end of an array).
struct ProgrammingError : std::logic_error {
    explicit ProgrammingError(const std::string& text) : std::logic_error(text) {}
};

// The alert text for anything the engine did not anticipate.
inline constexpr const char* kUnidentifiedErrorText =
    "There was an unidentified error in Korvale.  A better programmer than Quent would have "
    "given a more descriptive error message here.";

}  // namespace korvale
