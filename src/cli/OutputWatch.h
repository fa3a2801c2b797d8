#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace korvale {

// Notes the files beside each dataset (and in the log folder) before a run,
// so that afterwards the run can tell the user which files it wrote. A file
// counts when its name starts with a dataset's name up to its first "." and
// it is new or changed since the note was taken.
class OutputWatch {
  public:
    OutputWatch(const std::vector<std::string>& datasets, const std::vector<std::string>& folders);
    // The files written since construction, sorted.
    std::vector<std::string> writtenFiles() const;

  private:
    struct Stamp {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::map<std::string, Stamp> scan() const;

    std::vector<std::filesystem::path> folders_;
    std::vector<std::string> prefixes_;
    std::vector<std::string> datasets_;
    std::map<std::string, Stamp> before_;
};

}  // namespace korvale
