#pragma once
// A run's identifier and start time differ from run to run; reports are
// compared with them masked, once their form is right.
#include <regex>
#include <string>

namespace korvale::testing {

inline std::string MaskRunIdentity(const std::string& bytes) {
    static const std::regex kLogLine(
        R"(Run identifier: [0-9]{8}T[0-9]{6}Z-[0-9a-f]{8} \(started [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z\))");
    static const std::regex kStampRun(R"(# Run:\t[0-9]{8}T[0-9]{6}Z-[0-9a-f]{8}\n)");
    static const std::regex kStampStart(
        R"(# Started:\t[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z\n)");
    std::string masked =
        std::regex_replace(bytes, kLogLine, "Run identifier: <run> (started <time>)");
    masked = std::regex_replace(masked, kStampRun, "# Run:\t<run>\n");
    return std::regex_replace(masked, kStampStart, "# Started:\t<time>\n");
}

}  // namespace korvale::testing
