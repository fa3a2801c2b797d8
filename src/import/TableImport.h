#pragma once
// Object tables (CSV, TSV) to crystals.
#include <string>

#include "import/CsvTable.h"
#include "import/ImportedDataset.h"

namespace korvale {

// The crystals of a parsed table called `name`. Throws ImportError naming the
// file, the row and the column for a cell that is not a finite number, a
// size that is not positive, a repeated label, and for units that the table
// and the options leave unknown.
ImportedDataset ImportTable(const CsvTable& table, const ImportOptions& options,
                            const std::string& name);

// Reads and imports the table at `path`.
ImportedDataset ImportTableFile(const std::string& path, const ImportOptions& options);

}  // namespace korvale
