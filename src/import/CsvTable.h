#pragma once
// A delimited text table (CSV or TSV) split into cells: a header row and
// data rows, RFC 4180 quoting (quoted fields may hold separators, doubled
// quotes and line breaks), a UTF-8 byte-order mark and CRLF line ends
// tolerated. The separator is found from the header row: a tab when it holds
// one, else a comma, else a semicolon.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

struct CsvTable {
    char separator = ',';
    std::vector<std::string> header;  // the header's cells, white space trimmed
    struct Row {
        std::size_t line = 0;  // the 1-based line the row starts on
        std::vector<std::string> cells;
    };
    std::vector<Row> rows;  // every data row; blank lines are left out
};

// Splits the bytes of the table called `name` (used in messages). Throws
// ImportError naming the file and the line for a quote left open, a row
// whose number of cells differs from the header's, an empty file or a
// header with an empty or repeated column name.
CsvTable ParseCsv(std::string_view bytes, const std::string& name);

// Reads the file at `path` and parses it; throws ImportError when the file
// cannot be read.
CsvTable ReadCsvFile(const std::string& path);

}  // namespace korvale
