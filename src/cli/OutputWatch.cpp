/*
 * Finds what a run wrote by comparing two listings of the same folders. The constructor settles
 * the folders, name prefixes and dataset paths, then takes the first listing; writtenFiles takes a
 * second through the same scan and compares. An OutputWatch therefore has to be built before the
 * run starts writing.
 */
#include "cli/OutputWatch.h"

#include <algorithm>

#include "io/SizeDistributionFiles.h"

namespace fs = std::filesystem;

namespace korvale {

namespace {

// Gives paths one spelling, since they are later compared as text: /d/x/../a.Int becomes /d/a.Int.
// Symbolic links are not resolved.
fs::path Normal(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

}  // namespace

OutputWatch::OutputWatch(const std::vector<std::string>& datasets,
                         const std::vector<std::string>& folders) {
    auto addFolder = [this](const fs::path& folder) {
        fs::path normal = Normal(folder);
        if (std::find(folders_.begin(), folders_.end(), normal) == folders_.end())
            folders_.push_back(normal);
    };
    for (const std::string& dataset : datasets) {
        fs::path path = Normal(dataset);
        datasets_.push_back(path.string());
        addFolder(path.parent_path());
        std::string name = path.filename().string();
        // Sample.Int gives Sample; a name without a dot stays whole. A leading dot gives an empty
        // prefix, dropped below because it would match every file.
        std::string prefix = name.substr(0, name.find('.'));
        // Report names of a very long dataset name are cut (to leave room for
        // their extension), so only the part that every cut keeps is
        // compared: room is left for a shave step's suffix and for a UTF-8
        // character that the cut would not split.
        const std::size_t kept = kMaxReportNameBytes - 16;
        if (prefix.size() > kept) prefix.resize(kept);
        if (!prefix.empty()) prefixes_.push_back(prefix);
    }
    for (const std::string& folder : folders)
        if (!folder.empty()) addFolder(folder);
    // Comes last because scan reads the folders and prefixes gathered above.
    before_ = scan();
}

std::map<std::string, OutputWatch::Stamp> OutputWatch::scan() const {
    std::map<std::string, Stamp> files;
    for (const fs::path& folder : folders_) {
        std::error_code ec;
        // A folder that cannot be opened or read further sets ec, which ends its loop without an
        // exception; the other folders are still listed.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code entryError;
            if (!it->is_regular_file(entryError)) continue;
            std::string name = it->path().filename().string();
            bool matches = std::any_of(
                prefixes_.begin(), prefixes_.end(),
                [&](const std::string& p) { return name.compare(0, p.size(), p) == 0; });
            if (!matches) continue;
            Stamp stamp;
            stamp.time = it->last_write_time(entryError);
            stamp.size = it->file_size(entryError);
            files[it->path().string()] = stamp;
        }
    }
    return files;
}

std::vector<std::string> OutputWatch::writtenFiles() const {
    std::vector<std::string> written;
    for (const auto& [path, stamp] : scan()) {
        if (std::find(datasets_.begin(), datasets_.end(), path) != datasets_.end()) continue;
        // A path not listed before, or with another time or size, counts as written; a deleted
        // file does not appear. The order of the map makes the result sorted.
        auto old = before_.find(path);
        if (old == before_.end() || !(old->second == stamp)) written.push_back(path);
    }
    return written;
}

}  // namespace korvale
