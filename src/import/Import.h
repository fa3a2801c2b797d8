#pragma once
// The import of a segmentation's output (an object table or a label image)
// as an Integrate file.
#include <string>

#include "import/ImportedDataset.h"

namespace korvale {

// True when the path names a source the importer reads (.csv, .tsv, .txt
// tables, .tif/.tiff label images; any case), not an Integrate file.
bool IsImportSource(const std::string& path);

// Reads the source at `path`: a TIFF label image by its name or its first
// bytes, else a table. Throws ImportError (file and row/column or page).
ImportedDataset ReadImportSource(const std::string& path, const ImportOptions& options);

// "<source without its extension>.Int" beside the source.
std::string DefaultIntegratePath(const std::string& source);

// The Integrate file's first line: the import and the source's name. A run
// recognises an earlier import of the same source by it.
std::string ImportTitle(const std::string& source);
// Its description: what was read and how it became centimetres. The source's
// name appears only when it holds none of the words by which the Integrate
// reader marks simulated datasets or nucleation models.
std::string ImportDescription(const ImportedDataset& dataset);

// Writes the dataset as an Integrate file at `out`, whole or not at all.
// Refuses (ImportError) an existing file unless `force`, an empty dataset,
// and more crystals than the format holds.
void WriteImportedIntegrate(const ImportedDataset& dataset, const std::string& out, bool force);

// True when the Integrate file at `path` was written by an import of `source`.
bool IsImportOf(const std::string& path, const std::string& source);

}  // namespace korvale
