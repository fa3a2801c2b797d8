// The Integrate file reader: header (description, growth type, nucleation
// model, count, volume, stated bounds) and crystal lines. Conversions follow
// scanf ("%i" for integers: decimal, 0x hexadecimal, leading-0 octal; "%lf"
// for reals) in the C locale whatever the process locale is. Every problem
// ends with a MessageError that names the file and, where one applies, the
// line and what is wrong with it.
#include "io/IntegrateReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string_view>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/NumericHelpers.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "crystals/DatasetKinds.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "io/NumberFields.h"
#include "io/stringFile.h"

namespace korvale {

std::optional<double> ExtractDouble(const std::string& text, std::int16_t start, std::int16_t end) {
    if (start < 0) start = 0;
    std::size_t from = static_cast<std::size_t>(start);
    if (from >= text.size()) return std::nullopt;
    std::size_t to = (end < start) ? text.size() : std::min<std::size_t>(text.size(), end);
    return ParseDoubleC(std::string_view(text).substr(from, to - from));
}

namespace {

constexpr std::size_t kLabelColumn = 25;

bool IsBlank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\v' && c != '\f') return false;
    return true;
}

// The first byte that has no place in a text line (control characters other
// than tab, vertical tab and form feed), or -1.
int FirstBinaryByte(const std::string& line) {
    for (unsigned char c : line) {
        if ((c < 0x20 && c != '\t' && c != '\v' && c != '\f') || c == 0x7F) return c;
    }
    return -1;
}

// A line as quoted in a message: at most 60 characters.
std::string Quote(const std::string& line) {
    std::string shown = line.size() > 60 ? line.substr(0, 57) + "..." : line;
    for (char& c : shown)
        if (c == '\t' || c == '\v' || c == '\f') c = ' ';
    return "\"" + shown + "\"";
}

class IntegrateReader {
  public:
    // `holes`: the file is a holes file (a hole's radius must not be
    // negative).
    IntegrateReader(CrystalArray& target, stringFile& file, RunContext* context, bool holes = false)
        : a(target), f(file), ctx(context), holeSet(holes) {}

    void ReadHeader();
    void ReadCrystals();

  private:
    CrystalArray& a;
    stringFile& f;
    RunContext* ctx;
    bool holeSet;

    std::string FileText() const { return "the Integrate file \"" + f.getPath() + "\""; }

    [[noreturn]] void FailFile(const std::string& what) const {
        throw MessageError("Cannot read " + FileText() + ": " + what + ".");
    }
    [[noreturn]] void FailLine(std::uint32_t line, const std::string& what) const {
        throw MessageError("Cannot read " + FileText() + ", line " + std::to_string(line) + ": " +
                           what + ".");
    }

    void Alert(const char* message) const {
        if (ctx) ctx->reporter.postError(korvale::Alert{message, "Unexpected End of File"});
    }

    std::string Next() {
        std::string line = f.getOneLine();
        int bad = FirstBinaryByte(line);
        if (bad >= 0)
            FailLine(f.lastLineNumber(),
                     FormatC("the line holds the byte 0x%02X, so this is not a text file", bad));
        return line;
    }

    // Count and volume: the number after the first tab, else after the
    // 25-character label column.
    static std::string_view NumberPart(const std::string& line) {
        std::size_t tab = line.find('\t');
        if (tab != std::string::npos) return std::string_view(line).substr(tab);
        if (line.size() <= kLabelColumn) return {};
        return std::string_view(line).substr(kLabelColumn);
    }

    static std::string LabelHint(const std::string& line) {
        if (line.find('\t') != std::string::npos) return {};
        return " (the fields of an Integrate file are separated by tabs, not spaces; without a tab "
               "the number must follow a label of exactly 25 characters)";
    }

    void ReadNuclModel();
    void WarnOfUnreadLines();
    void ReadBounds(const std::string& line, std::uint32_t lineNo, const char* prefix, int count,
                    double* out);
};

void IntegrateReader::ReadNuclModel() {
    const std::string& d = a.description;
    std::size_t at = d.find("pdf");
    std::size_t start = d.find_first_of("+-.0123456789", at);
    if (start == std::string::npos) {
        // The word appears without any model numbers: there is no model.
        if (ctx)
            ctx->reporter.Log(
                "The description names \"pdf\" but gives no model numbers; random points "
                "stay uniform.\n");
        return;
    }
    // Nine comma-separated numbers; any that is missing or unreadable takes
    // the value that leaves its axis uniform (no waves, minimum probability 1).
    double v[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    int read = 0;
    std::size_t pos = start;
    for (int k = 0; k < 9 && pos <= d.size(); ++k) {
        std::size_t comma = (k == 8) ? std::string::npos : d.find(',', pos);
        std::string_view piece = std::string_view(d).substr(
            pos, comma == std::string::npos ? std::string::npos : comma - pos);
        if (auto x = ParseDoubleC(piece)) {
            if (!FitsSingle(*x))
                FailLine(2, FormatC("the nucleation model's number %d in the description is not "
                                    "%s",
                                    k + 1, kFiniteFieldText));
            // Half waves and phases are kept as 16-bit whole numbers.
            if (k % 3 != 2 && !(std::trunc(*x) >= -32768 && std::trunc(*x) <= 32767))
                FailLine(2, FormatC("the nucleation model's number %d in the description does "
                                    "not fit 16 bits (-32768 to 32767)",
                                    k + 1));
            v[k] = *x;
            ++read;
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    if (read < 9 && ctx)
        ctx->reporter.Log(
            FormatC("The nucleation model in the description gives only %d of its nine "
                    "numbers; the missing ones leave their axis uniform.\n",
                    read));
    auto model = std::make_unique<nuclProbType>();
    for (int axis = 0; axis < 3; ++axis) {
        model->axis[axis].halfWaves = static_cast<std::int16_t>(std::trunc(v[3 * axis]));
        model->axis[axis].phase = static_cast<std::int16_t>(std::trunc(v[3 * axis + 1]));
        model->axis[axis].minProb = v[3 * axis + 2];
    }
    a.nuclProb = std::move(model);
}

// The pattern "<prefix>" then `count` numbers separated by white space; the
// prefix must open the line, as in a scanf format.
void IntegrateReader::ReadBounds(const std::string& line, std::uint32_t lineNo, const char* prefix,
                                 int count, double* out) {
    std::string_view rest(line);
    std::string_view p(prefix);
    int got = 0;
    if (rest.substr(0, p.size()) == p) {
        rest.remove_prefix(p.size());
        for (; got < count; ++got) {
            std::size_t used = 0;
            auto v = ParseDoubleC(rest, &used);
            if (!v) break;
            if (!FitsSingle(*v))
                FailLine(lineNo, FormatC("the bounds line %s: its number %d is not %s",
                                         Quote(line).c_str(), got + 1, kFiniteFieldText));
            out[got] = *v;
            rest.remove_prefix(used);
        }
    }
    if (got < count) {
        // A decimal comma reads as a number and a stray comma.
        const bool comma = line.find(',') != std::string::npos;
        FailLine(lineNo, FormatC("the bounds line %s does not hold \"%s\" followed by %d numbers%s",
                                 Quote(line).c_str(), prefix, count,
                                 comma ? " (numbers take a decimal point, not a comma)" : ""));
    }
}

void IntegrateReader::ReadHeader() {
    if (!f.readError.empty()) FailFile("the file " + f.readError);
    if (f.lineCount() == 0) {
        Alert("Problem reading header data from file");
        FailFile("the file is empty");
    }
    try {
        Next();  // title line: free text
        a.description = Next();
        const std::string third = f.peekLine();
        if (third.compare(0, 6, "Number") != 0) a.description += Next();

        const std::string& d = a.description;
        if (d.find("Qd") != std::string::npos || d.find("diffusion") != std::string::npos)
            a.growthType = kGrowthDiffusion;
        else if (d.find("interface") != std::string::npos)
            a.growthType = kGrowthInterface;
        else if (d.find("heat flow") != std::string::npos)
            a.growthType = kGrowthHeatFlow;
        else
            a.growthType = kGrowthMeasured;

        a.nuclProb.reset();
        if (d.find("pdf") != std::string::npos && ctx && ctx->prefs.matchPDF) ReadNuclModel();

        std::string countLine = Next();
        if (countLine.empty() || countLine[0] != 'N') countLine = Next();
        const std::uint32_t countLineNo = f.lastLineNumber();
        auto count = ParseIntC(NumberPart(countLine));
        if (!count)
            FailLine(countLineNo, "the count line " + Quote(countLine) +
                                      " holds no number of crystals" + LabelHint(countLine));
        if (*count < 0)
            FailLine(countLineNo, FormatC("the count line states %lld crystals",
                                          static_cast<long long>(*count)));
        if (*count > kMaxIntegrateCrystals)
            FailLine(countLineNo,
                     FormatC("the file states %lld crystals; at most %d can be read (crystal "
                             "numbers and counts are 32-bit)",
                             static_cast<long long>(*count), kMaxIntegrateCrystals));
        a.statedCount = static_cast<std::int32_t>(*count);

        std::string volumeLine = Next();
        if (LooksLikeCrystalLine(volumeLine))
            FailLine(f.lastLineNumber(),
                     "the total-volume line is missing: the line after the "
                     "count line, " +
                         Quote(volumeLine) + ", is a crystal line");
        auto volume = ParseDoubleC(NumberPart(volumeLine));
        if (!volume)
            FailLine(f.lastLineNumber(), "the volume line " + Quote(volumeLine) +
                                             " holds no total volume" + LabelHint(volumeLine));
        if (!FitsSingle(*volume))
            FailLine(f.lastLineNumber(), "the volume line " + Quote(volumeLine) +
                                             ": its total volume is not " + kFiniteFieldText);
        a.statedVolume = *volume;

        const std::string look = f.peekLine();
        if (look.find("Bound") != std::string::npos) {
            Next();
            double v[6];
            ReadBounds(look, f.lastLineNumber(), "Bounds:", 6, v);
            a.boundsLow = {v[0], v[1], v[2]};
            a.boundsHigh = {v[3], v[4], v[5]};
            if (!(v[3] > v[0] && v[4] > v[1] && v[5] > v[2]))
                FailLine(f.lastLineNumber(),
                         "the stated prism's high corner must lie above its low corner on every "
                         "axis");
            a.boundsKind = kPrismBounds;
        } else if (look.find("Ctr/R/H") != std::string::npos) {
            Next();
            double v[5];
            ReadBounds(look, f.lastLineNumber(), "Ctr/R/H:", 5, v);
            a.cylCentre = {v[0], v[1], v[2]};
            a.cylRadius = v[3];
            a.cylHeight = v[4];
            if (!(v[3] > 0 && v[4] > 0))
                FailLine(f.lastLineNumber(),
                         "the stated cylinder's radius and height must be positive");
            a.boundsKind = kCylinderBounds;
        } else if (IsSimulatedGrowth(a.growthType)) {
            // A simulated dataset without bounds fills the cube of its volume.
            a.boundsKind = kPrismBounds;
            a.boundsLow = {0, 0, 0};
            double side = CubeRoot(a.statedVolume);
            a.boundsHigh = {side, side, side};
        } else {
            a.boundsKind = kNoBounds;
        }
    } catch (const stringFile::UnexpectedEOF&) {
        Alert("Problem reading header data from file");
        FailFile(
            FormatC("the file ends inside its header, after line %u; a title, a "
                    "description, the count and volume lines and at least one crystal line "
                    "are needed",
                    static_cast<unsigned>(f.lineCount())));
    }
}

void IntegrateReader::ReadCrystals() {
    const std::int32_t n = a.statedCount;
    if (ctx) ctx->reporter.setupProgress(Phase("Reading Crystals...", 1, n, 0));
    // Room for the crystals the file can hold at most (a count beyond its
    // lines ends with its own error below); a dataset larger than memory is
    // refused here instead of failing somewhere in the analysis.
    const std::size_t room =
        std::min<std::size_t>(static_cast<std::size_t>(n), f.lineCount() - f.lastLineNumber());
    try {
        a.xls.reserve(a.xls.size() + room);
        a.xList.reserve(a.xls.size() + room);
    } catch (const std::exception&) {  // std::bad_alloc or std::length_error
        FailFile(
            FormatC("the file states %d crystals, more than this computer's memory can hold "
                    "(the limit is %d crystals when memory allows)",
                    n, kMaxIntegrateCrystals));
    }
    Crystal xl;  // reused: fields a line does not supply keep the previous values
    for (std::int32_t i = 1; i <= n; ++i) {
        if (ctx) {
            ctx->reporter.progress(i);
            ctx->reporter.StopCheck();
        }
        std::string line;
        try {
            line = Next();
        } catch (const stringFile::UnexpectedEOF&) {
            Alert(
                "Problem reading crystals from file.  Probably number of crystal header is "
                "wrong.");
            FailFile(
                FormatC("the header states %d crystals but the file ends after %d crystal "
                        "lines (line %u)",
                        n, i - 1, static_cast<unsigned>(f.lineCount())));
        }
        const std::uint32_t lineNo = f.lastLineNumber();
        if (IsBlank(line))
            FailLine(lineNo, FormatC("the line is blank where crystal line %d was expected", i));

        // number, x, y, z, r, s, id in scanf manner: one conversion after the
        // other; the line may end early (the missing fields keep the previous
        // line's values), but a field that is there must be a number.
        static const char* const kFieldNames[7] = {"number", "x", "y", "z", "radius", "s", "id"};
        std::string_view rest(line);
        std::int64_t number = 0;
        bool haveNumber = false;
        for (int k = 0; k < 7; ++k) {
            if (IsBlank(rest)) break;
            std::size_t used = 0;
            bool ok = false;
            const char* range = nullptr;  // why a number that was read cannot be kept
            if (k == 0 || k >= 5) {
                if (auto v = ParseIntC(rest, &used)) {
                    ok = true;
                    if (k >= 5 && !FitsSigned(*v, k == 5 ? 16 : 32))
                        range = k == 5 ? "a whole number that fits 16 bits (-32768 to 32767)"
                                       : "a whole number that fits 32 bits";
                    if (k == 0) {
                        number = *v;
                        haveNumber = true;
                    } else if (k == 5) {
                        xl.s = static_cast<std::int16_t>(*v);
                    } else {
                        xl.id = static_cast<std::int32_t>(*v);
                    }
                }
            } else if (auto v = ParseDoubleC(rest, &used)) {
                ok = true;
                if (!FitsSingle(*v)) range = kFiniteFieldText;
                double* fields[4] = {nullptr, &xl.center.x, &xl.center.y, &xl.center.z};
                if (k < 4)
                    *fields[k] = *v;
                else
                    xl.r = *v;
            }
            // Fields are separated by white space, so a conversion that stops
            // inside its field ("08", "1.5" for the number, "2.5abc") means the
            // field is malformed; scanf would quietly shift the rest of the line.
            if (ok && used < rest.size() && !IsBlank(rest.substr(used, 1))) ok = false;
            if (ok && range) {
                std::string token(rest.substr(0, used));
                token.erase(0, token.find_first_not_of(" \t\v\f"));
                FailLine(lineNo, FormatC("crystal line %d: its %s field %s is not %s", i,
                                         kFieldNames[k], Quote(token).c_str(), range));
            }
            if (!ok) {
                std::string_view tail = rest.substr(rest.find_first_not_of(" \t\v\f"));
                std::string token(tail.substr(0, tail.find_first_of(" \t\v\f")));
                const bool integer = k == 0 || k >= 5;
                const bool octal = integer && token.size() > 1 && token[0] == '0' &&
                                   token[1] >= '0' && token[1] <= '9';
                FailLine(lineNo,
                         FormatC("crystal line %d: its %s field %s is not %s%s", i, kFieldNames[k],
                                 Quote(token).c_str(), integer ? "a whole number" : "a number",
                                 octal ? " (a leading 0 makes it octal)" : ""));
            }
            rest.remove_prefix(used);
        }
        if (!haveNumber) FailLine(lineNo, FormatC("crystal line %d carries no crystal number", i));
        // A radius of 0 marks a skipped crystal; its number is not checked
        // but it uses up its place in the sequence.
        // A hole of negative radius would count as a hole nowhere and
        // everywhere at once (its squared radius is positive).
        if (holeSet && xl.r < 0)
            FailLine(lineNo, FormatC("hole line %d has the negative radius %s", i,
                                     FormatC("%g", xl.r).c_str()));
        if (xl.r != 0) {
            if (number != i)
                FailLine(lineNo, FormatC("crystal line %d carries number %lld, expected %d", i,
                                         static_cast<long long>(number), i));
            a.PushXl(xl);
        }
    }
    WarnOfUnreadLines();
    a.RebuildList();
}

void IntegrateReader::WarnOfUnreadLines() {
    // The stated count decides what is read (files written with a count rely
    // on it), but crystal lines beyond it are said, not silently dropped.
    std::size_t extra = 0;
    for (std::size_t k = f.lastLineNumber(); k < f.lineCount(); ++k)
        if (!IsBlank(f.lines[k])) ++extra;
    if (extra == 0 || !ctx) return;
    const std::string text = FormatC(
        "The Integrate file \"%s\" states %d crystals but holds %lld crystal lines; only the "
        "first %d are analysed.",
        f.getPath().c_str(), a.statedCount, static_cast<long long>(a.statedCount + extra),
        a.statedCount);
    ctx->reporter.Log(text + "\n");
    ctx->reporter.postError(korvale::Alert{text, "Korvale Warning"});
}

}  // namespace

void ReadMergeHeader(CrystalArray& xls, stringFile& file, RunContext* ctx) {
    xls.sourcePath = file.getPath();
    xls.sourceName = file.getName();
    IntegrateReader(xls, file, ctx).ReadHeader();
}

void ReadMergeFile(CrystalArray& xls, stringFile& file, RunContext* ctx) {
    xls.sourcePath = file.getPath();
    xls.sourceName = file.getName();
    IntegrateReader reader(xls, file, ctx);
    reader.ReadHeader();
    reader.ReadCrystals();
}

BoundingBox ReadRegion(RunContext& ctx, stringFile& file) {
    auto xls = std::make_unique<CrystalArray>(kRegionCapacity);
    ReadMergeFile(*xls, file, &ctx);
    return BoundingBox(std::move(xls));
}

std::unique_ptr<HoleSet> ReadHoleSet(RunContext& ctx, std::size_t capacity, stringFile& file) {
    auto holes = std::make_unique<HoleSet>(capacity);
    holes->sourcePath = file.getPath();
    holes->sourceName = file.getName();
    IntegrateReader reader(*holes, file, &ctx, true);
    reader.ReadHeader();
    reader.ReadCrystals();
    return holes;
}

}  // namespace korvale
