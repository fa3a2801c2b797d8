/*
 * Turns the bytes of a delimited text table into a header and rows of equal width. ReadCsvFile
 * loads the file and brings it to UTF-8, then ParseCsv picks the separator from the first line and
 * walks the text once, character by character. Cells gather until a line end closes the row, and
 * the header's names are checked after the last row.
 */
#include "import/CsvTable.h"

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "import/ImportError.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// The separator of the first line: the first of tab, comma and semicolon
// that occurs in it outside quotes.
char FindSeparator(std::string_view text) {
    bool quoted = false, tab = false, comma = false, semicolon = false;
    for (char c : text) {
        // A doubled quote flips the flag twice, so it leaves the state as it was.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        tab = tab || c == '\t';
        comma = comma || c == ',';
        semicolon = semicolon || c == ';';
    }
    return tab ? '\t' : comma ? ',' : semicolon ? ';' : ',';
}

}  // namespace

CsvTable ParseCsv(std::string_view text, const std::string& name) {
    // Left in place, the byte-order mark would become part of the first column's name and keep a
    // quote right after it from opening a quoted cell.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    CsvTable table;
    table.separator = FindSeparator(text);
    const char sep = table.separator;

    std::vector<std::string> cells;
    std::string cell;
    std::size_t line = 1, rowLine = 1;
    bool quoted = false, wasQuoted = false, any = false;

    // Closes the current cell and row. The first row that isn't blank becomes the header, and
    // later ones must match its width. Quoted cells keep their outer white space, unquoted ones
    // lose it.
    auto endRow = [&] {
        cells.push_back(wasQuoted ? cell : Trim(cell));
        cell.clear();
        wasQuoted = false;
        // The flag any tells an empty line from a row with one empty quoted cell: a line holding
        // just "" is kept, a line of spaces is dropped.
        const bool blank = cells.size() == 1 && cells[0].empty() && !any;
        if (!blank) {
            if (table.header.empty() && table.rows.empty()) {
                table.header = std::move(cells);
                // Quoted names were not trimmed above; doing it here makes " x" and x count as the
                // same name in the check for repeats.
                for (std::string& h : table.header) h = Trim(h);
            } else {
                if (cells.size() != table.header.size())
                    throw ImportError(name + ": row " + std::to_string(rowLine) + " has " +
                                      std::to_string(cells.size()) + " cells, the header has " +
                                      std::to_string(table.header.size()));
                table.rows.push_back({rowLine, std::move(cells)});
            }
        }
        cells.clear();
        any = false;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') ++line;
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell only when nothing but white space came before it; in 5" pipe
        // it is an ordinary character.
        if (c == '"' && Trim(cell).empty()) {
            cell.clear();
            quoted = wasQuoted = any = true;
        } else if (c == sep) {
            cells.push_back(wasQuoted ? cell : Trim(cell));
            cell.clear();
            wasQuoted = false;
            any = true;
        } else if (c == '\r' || c == '\n') {
            // CRLF is taken as one line end, so it adds one to the line count and not two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
            ++line;
            rowLine = line;
        } else if (wasQuoted) {
            if (!std::isspace(static_cast<unsigned char>(c)))
                throw ImportError(name + ": line " + std::to_string(line) +
                                  ": text after a closing quote");
        } else {
            cell += c;
            any = any || !std::isspace(static_cast<unsigned char>(c));
        }
    }
    if (quoted)
        throw ImportError(name + ": the quote opened at line " + std::to_string(rowLine) +
                          " is never closed");
    // Closes a last row that has no line end. After a final line break all three tests are false,
    // so no extra row appears.
    if (!cell.empty() || !cells.empty() || wasQuoted) endRow();

    if (table.header.empty()) throw ImportError(name + ": the table is empty (no header row)");
    std::set<std::string> seen;
    for (std::size_t c = 0; c < table.header.size(); ++c) {
        // The first column may go unnamed, as in ",x,y"; "x,,y" throws for column 2.
        if (table.header[c].empty() && table.header.size() > 1 && c > 0)
            throw ImportError(name + ": column " + std::to_string(c + 1) +
                              " of the header has no name");
        if (!table.header[c].empty() && !seen.insert(table.header[c]).second)
            throw ImportError(name + ": the header names the column \"" + table.header[c] +
                              "\" twice");
    }
    return table;
}

CsvTable ReadCsvFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImportError(path + ": cannot be read");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw ImportError(path + ": cannot be read");
    std::string text = bytes.str();
    // Tables saved by Windows programs may be Latin-1 ("\xB5m" headers):
    // taken byte for byte as Latin-1 when they are not UTF-8.
    if (!IsValidUtf8(text)) {
        std::string utf8;
        for (unsigned char c : text) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else {
                // A Latin-1 byte from 0x80 up becomes two UTF-8 bytes: 0xB5 gives 0xC2 (0xC0 | 2)
                // and 0xB5 (0x80 | 0x35).
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        text = std::move(utf8);
    }
    return ParseCsv(text, path);
}

}  // namespace korvale
