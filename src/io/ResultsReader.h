#pragma once
// Reading a results file (NAME.Korvale) back into memory, for the exporter,
// the plotter and the desktop results window. Missing values (NAN, the
// cleared envelope sentinels, empty cells, "not calculated", and the 0 the
// file writes for Lgd and MCF3gd where PCFgd has no estimate) are quiet NaNs;
// test them with std::isnan. Infinite values stay infinite.
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Errors.h"

namespace korvale {

// A results file that cannot be read, is not a results file or is cut short.
// what() reads "FILE: line N: what is wrong" (or "FILE: what is wrong" when
// no line is to blame).
class ResultsReadError : public MessageError {
  public:
    ResultsReadError(std::string file, std::size_t line, const std::string& problem);
    const std::string& file() const { return file_; }
    // 1-based; 0 when the problem is not on one line (unreadable file).
    std::size_t line() const { return line_; }
    const std::string& problem() const { return problem_; }

  private:
    std::string file_;
    std::size_t line_;
    std::string problem_;
};

// Which pair of envelope columns a line or the correlation table carries.
enum class EnvelopeKind {
    None,    // no envelope columns (or, in the correlation table, all empty)
    Limits,  // "Env Min:" / "Env Max:", "X Min" / "X Max"
    MeanSD,  // "Env Mean:" / "Env SD:", "X Mean" / "X SD"
};

// One line of the single-scale block, "Label:\tvalue[\tEnv ..:\tv\tEnv ..:\tv]".
struct SingleScaleLine {
    std::string label;     // as written, without the colon: "Std deviation"
    std::string quantity;  // unique in the file: "radius_sd", "ext_volume_sd", ...
    std::string text;      // the value field as written: "1.2500000E+00", "3", "not calculated"
    double value = 0;      // NaN when missing or "not calculated"
    bool isCount = false;  // written as a plain integer
    bool calculated = true;
    EnvelopeKind envelope = EnvelopeKind::None;
    // The two envelope values of `envelope`; the other pair stays NaN. A
    // cleared envelope (no simulations) reads as NaN too.
    double envMin = 0, envMax = 0, envMean = 0, envSD = 0;
    std::size_t lineNumber = 0;  // in the file, 1-based
};

// A table of numbers, stored by columns.
struct ResultsTable {
    std::vector<std::string> headings;         // as written
    std::vector<std::vector<double>> columns;  // columns[c][row], same order as headings

    std::size_t rowCount() const { return columns.empty() ? 0 : columns.front().size(); }
    // The index of the column headed exactly `heading`, or -1.
    int find(std::string_view heading) const;
    // The column headed `heading`; an empty column when there is none.
    const std::vector<double>& column(std::string_view heading) const;
};

// The eight correlation curves, in the order of the file.
constexpr std::size_t kResultsCurveCount = 8;
inline constexpr std::array<const char*, kResultsCurveCount> kResultsCurveNames = {
    "L", "Lgd", "PCF", "PCFgd", "MCF", "MCF3", "MCFgd", "MCF3gd"};
// Index of a curve name ("PCF" -> 2), -1 when unknown. Case-sensitive.
int ResultsCurveIndex(std::string_view name);
// The curve's value for a pattern without interaction (a Poisson process):
// 0 for L and Lgd, 1 for the pair and mark correlation functions.
double PoissonValue(std::size_t curve);
// Lengths carry units: L and Lgd are in cm, the others have none.
bool CurveIsLength(std::size_t curve);

// The correlation-function section.
struct CorrelationSection {
    int numXlsUsed = 0;                          // "NumXlsUsed in L/PCF/MCF:"
    double meanRadius = 0;                       // "Mean R of Xls used in L/PCF/MCF:"
    EnvelopeKind envelope = EnvelopeKind::None;  // None when every envelope cell is empty
    bool sigmaHeadings = false;                  // the heading names "Mean"/"SD" (else "Min"/"Max")
    // 25 columns: "hDistance(cm)", then per curve its value and two envelope
    // columns, in the curve order.
    ResultsTable table;

    const std::vector<double>& distances() const { return table.columns.at(0); }
    // Curve c's columns: value, then the two envelope columns (min/max or
    // mean/SD as `envelope` says).
    const std::vector<double>& values(std::size_t curve) const {
        return table.columns.at(1 + 3 * curve);
    }
    const std::vector<double>& firstEnvelope(std::size_t curve) const {
        return table.columns.at(2 + 3 * curve);
    }
    const std::vector<double>& secondEnvelope(std::size_t curve) const {
        return table.columns.at(3 + 3 * curve);
    }
};

// Everything a results file holds.
struct ResultsData {
    std::string path;         // the file read
    std::string dataset;      // line 1: the dataset file's name, "run7.Int"
    std::string version;      // line 2 after "Korvale v"
    std::string description;  // line 3
    // The processing parameters, "key: value" in file order, values as written.
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string holes;  // after "Holes File: "; "none" when no holes file was used
    std::vector<SingleScaleLine> singleScale;
    std::vector<double> deciles;  // deciles 1 .. 9 at indices 0 .. 8
    bool hasCorrelation = false;
    CorrelationSection correlation;
    bool hasCrystals = false;
    ResultsTable crystals;  // "n", "x", ..., "edgeToEdge"
    // The shave step whose reports these are (NAME_shave_K.Korvale), or -1.
    int shaveStep = -1;
    // The digest of the file's bytes (core/RunIdentity.h), which the side
    // files of the same run record.
    std::string digest;

    bool hasHoles() const { return holes != "none"; }
    // The value written for a parameter key, nullptr when absent.
    const std::string* parameter(std::string_view key) const;
    // "numEnvelopeRuns" as a number; -1 when absent or unreadable.
    int numSimulations() const;
    // The single-scale line of a quantity name, nullptr when absent.
    const SingleScaleLine* find(std::string_view quantity) const;
    // The dataset file beside the results (folder of `path` + `dataset`).
    std::string datasetPath() const;
    // A file of the same name as the results with another extension
    // (".GFJ" -> "run7.GFJ" beside "run7.Korvale").
    std::string siblingPath(std::string_view extension) const;
};

// Reads and checks a results file. Throws ResultsReadError.
ResultsData ReadResultsFile(const std::string& path);
// The same from the file's bytes; `path` names it in errors and in the data.
ResultsData ParseResults(const std::string& bytes, const std::string& path);

}  // namespace korvale
