// Reader of the hull export: two header lines and one line of twelve numbers
// per facet, in the C locale.
#include "io/HullExportReader.h"

#include "core/Errors.h"
#include "core/Format.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw MessageError("Cannot read the hull export \"" + path + "\": " + what + ".");
}

// Every tab-separated field of the line as a number; false when one is not.
bool Numbers(const std::string& line, std::size_t from, std::vector<double>& out) {
    // Callers reuse one vector for line after line, so the old numbers must go first.
    out.clear();
    std::size_t pos = from;
    // Using <= means that an empty field after a trailing tab is also visited, not silently
    // ignored.
    while (pos <= line.size()) {
        std::size_t tab = line.find('\t', pos);
        std::string_view field(line.data() + pos,
                               (tab == std::string::npos ? line.size() : tab) - pos);
        std::size_t used = 0;
        auto v = ParseDoubleC(field, &used);
        // After the number only spaces or a carriage return may follow, so CRLF files pass but
        // "2.5abc" does not.
        if (!v || field.find_first_not_of(" \r", used) != std::string_view::npos) return false;
        out.push_back(*v);
        if (tab == std::string::npos) break;
        pos = tab + 1;
    }
    return true;
}

}  // namespace

HullExportContents ReadHullExport(const std::string& path) {
    stringFile file(false, path);
    if (!file.readError.empty()) Fail(path, "the file " + file.readError);
    const std::vector<std::string>& lines = file.lines;
    static const std::string kFirst = "Bounding Box Export for:\t";
    static const std::string kSecond = "Current Center:\t";
    if (lines.empty() || lines[0].compare(0, kFirst.size(), kFirst) != 0)
        Fail(path, "line 1 does not begin with \"Bounding Box Export for:\"");
    HullExportContents out;
    out.base = lines[0].substr(kFirst.size());
    std::vector<double> v;
    // The order of these tests matters: the size is checked before lines[1] is touched, and
    // Numbers fills v before its size is compared.
    if (lines.size() < 2 || lines[1].compare(0, kSecond.size(), kSecond) != 0 ||
        !Numbers(lines[1], kSecond.size(), v) || v.size() != 3)
        Fail(path, "line 2 is not \"Current Center:\" followed by three numbers");
    out.center = {v[0], v[1], v[2]};
    // A file that ends after the centre line is valid and gives no facets, as ExportBoxData writes
    // for a shape without them.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        // One empty line is accepted at the very end only; elsewhere it is treated as a facet
        // line.
        if (lines[i].empty() && i + 1 == lines.size()) break;
        if (!Numbers(lines[i], 0, v) || v.size() != 12)
            Fail(path, FormatC("line %zu does not hold the twelve numbers of a facet", i + 1));
        HullExportContents::Facet f;
        // Corner k takes three numbers from 3k on, so corner 1 is v[3] to v[5]; the last three are
        // the normal, in the order ExportBoxData writes them.
        for (int k = 0; k < 3; ++k) f.corners[k] = {v[3 * k], v[3 * k + 1], v[3 * k + 2]};
        f.inVect = {v[9], v[10], v[11]};
        out.facets.push_back(f);
    }
    return out;
}

}  // namespace korvale
