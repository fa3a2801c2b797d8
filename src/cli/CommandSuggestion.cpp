/*
 * Follows the leading words of the command line down the tree of commands registered in `app` and
 * describes the first word that names none. It reads only names, so it can run before the parse,
 * but not before the commands are added.
 */
#include "cli/CommandSuggestion.h"

#include <CLI/CLI.hpp>
#include <string_view>
#include <vector>

#include "core/NearestName.h"

namespace korvale {

std::string UnknownCommandProblem(CLI::App& app, int argc, char** argv) {
    CLI::App* level = &app;
    std::string path = "korvale";
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-') return {};
        // The filter that accepts everything matters: without a filter CLI11 lists only the
        // commands already parsed, which are none yet.
        const std::vector<CLI::App*> commands =
            level->get_subcommands([](CLI::App*) { return true; });
        // A command without subcommands ends the walk: what follows `run` are its own arguments.
        if (commands.empty()) return {};
        std::vector<std::string> names;
        for (CLI::App* c : commands) names.push_back(c->get_name());
        CLI::App* next = nullptr;
        for (CLI::App* c : commands)
            if (c->get_name() == word) next = c;
        if (!next) {
            std::vector<std::string_view> views(names.begin(), names.end());
            std::string list;
            for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
            const std::string hint = DidYouMean(word, views);
            // For `korvale settings foo` the path is "korvale settings"; the commands are listed
            // only when there is no hint.
            return path + ": unknown command \"" + word + "\"" +
                   (hint.empty() ? " (commands: " + list + ")" : hint);
        }
        level = next;
        path += " " + word;
    }
    return {};
}

}  // namespace korvale
