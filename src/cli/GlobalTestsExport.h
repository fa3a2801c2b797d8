#pragma once
// The global tests in the export formats: a JSON member and a table of their
// own for CSV and TSV.
#include <QJsonObject>
#include <string>

#include "io/GlobalTestsReader.h"

namespace korvale {

// The "global_tests" member: notes (the file's "#" lines), no_tests (the
// reason, or null), rows (one object per curve and test, the file's columns,
// "outside" as a list of {side, from, to} or null for MAD and DCLF) and
// bands (curve -> {r, lower, upper}).
QJsonObject GlobalTestsJson(const GlobalTestsReport& report);

// The file's rows as a table: the same columns, one heading row,
// `separator` between fields, NA for a missing value, quoting where needed.
std::string GlobalTestsTable(const GlobalTestsReport& report, char separator);

}  // namespace korvale
