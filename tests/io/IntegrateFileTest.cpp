// The Integrate reader and writer: the values each header and crystal line
// gives, the malformed corpus (every error names the file and, where one
// applies, the line), and writer-to-reader round trips.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Format.h"
#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "engine/StatedBounds.h"
#include "geometry/BoundingBox.h"
#include "io/IntegrateReader.h"
#include "io/IntegrateWriter.h"
#include "io/stringFile.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::RecordingHost;
using testing::TempDir;

const char* const kHeader =
    "Title line\n"
    "Measured crystals\n"
    "Number of crystals:\t2\n"
    "Total volume:\t8.0\n";
// The fields are the crystal's number, x, y, z, radius, s and id. Numbers must run from 1 in file
// order.
const char* const kTwoCrystals = "1\t0\t0\t0\t0.1\t0\t0\n2\t1\t1\t1\t0.2\t0\t0\n";

class IntegrateTest : public ::testing::Test {
  protected:
    PrefStruct prefs = DefaultPrefs();
    RecordingHost host;
    TempDir dir;
    // Holds pointers to host and prefs, so both must be declared above it. A test can change a
    // preference and the next Read sees it.
    std::unique_ptr<Calculator> calc = std::make_unique<Calculator>(&host, &prefs);

    // Reads a whole dataset written to a file of the given name.
    std::unique_ptr<BoundingBox> Read(const std::string& text, const std::string& name = "d.Int") {
        // The file object stays in the fixture, so it lives on after Read returns, until the next
        // Read replaces it. Reading again under the same name overwrites the earlier dataset.
        lastInput = std::make_unique<stringFile>(false, dir.write(name, text));
        return std::make_unique<BoundingBox>(ReadRegion(calc->context, *lastInput));
    }
    // Declared last, so it is destroyed first, before the calculator and the temporary folder.
    std::unique_ptr<stringFile> lastInput;
};

// ---- Values ---------------------------------------------------------------------

TEST_F(IntegrateTest, HeaderValuesTable) {
    // The keyword rows show that a growth word in the description sets growthType and, without a
    // bounds line, also supplies prism bounds. Matching is case-sensitive, and a word on the
    // second description line counts as well.
    const struct Case {
        const char* what;
        std::string text;
        // Numbers are read with C prefixes, so the count "010" means 8. For a label without a tab,
        // the count is read from the 26th character on: in "Number of crystals xxxx102" the digits
        // start at the 24th, so only the final 2 is taken.
        std::int32_t growthType, boundsKind, count;
        double volume;
        // For the keyword rows this is a cube from the origin whose side is the cube root of the
        // stated volume, so 27 gives 3 and 8 gives 2. Rows without bounds leave both corners
        // empty, and they are not compared.
        Point3DFloat low, high;
        // The crystals kept, which can be fewer than the stated count. In the last row the count
        // is changed to 4 and the third line has radius 0: that line is dropped, its number 77 is
        // accepted, and the next line must still carry 4, leaving 3 crystals.
        std::size_t crystals;
    } cases[] = {
        {"plain", std::string(kHeader) + kTwoCrystals, 1, 0, 2, 8, {}, {}, 2},
        {"diffusion gives the simulation's cube",
         "T\nDiffusion test: diffusion controlled\nNumber of crystals:\t2\nTotal volume:\t8.0\n" +
             std::string(kTwoCrystals),
         6,
         1,
         2,
         8,
         {0, 0, 0},
         {2, 2, 2},
         2},
        {"Qd",
         "T\nQd run\nNumber of crystals:\t2\nTotal volume:\t27\n" + std::string(kTwoCrystals),
         6,
         1,
         2,
         27,
         {0, 0, 0},
         {3, 3, 3},
         2},
        {"interface",
         "T\ninterface controlled\nNumber of crystals:\t2\nTotal volume:\t1\n" +
             std::string(kTwoCrystals),
         10,
         1,
         2,
         1,
         {0, 0, 0},
         {1, 1, 1},
         2},
        {"heat flow",
         "T\nheat flow\nNumber of crystals:\t2\nTotal volume:\t1\n" + std::string(kTwoCrystals),
         18,
         1,
         2,
         1,
         {0, 0, 0},
         {1, 1, 1},
         2},
        {"keywords are case-sensitive",
         "T\nDIFFUSION, Heat Flow\nNumber of crystals:\t2\n"
         "Total volume:\t1\n" +
             std::string(kTwoCrystals),
         1,
         0,
         2,
         1,
         {},
         {},
         2},
        {"prism bounds",
         std::string(kHeader) + "Bounds:\t0 0 0 10 10 10\n" + kTwoCrystals,
         1,
         1,
         2,
         8,
         {0, 0, 0},
         {10, 10, 10},
         2},
        {"second description line",
         "T\nfirst part \nsecond part diffusion\nNumber of crystals:\t2\n"
         "Total volume:\t8\n" +
             std::string(kTwoCrystals),
         6,
         1,
         2,
         8,
         {0, 0, 0},
         {2, 2, 2},
         2},
        {"a free line before the count",
         "T\nD\nD2\nfree line\nNumber of crystals:\t2\n"
         "Total volume:\t8\n" +
             std::string(kTwoCrystals),
         1,
         0,
         2,
         8,
         {},
         {},
         2},
        {"octal count",
         "T\nD\nNumber of crystals:\t010\nTotal volume:\t8\n"
         "1 0 0 0 0.1 0 0\n2 0 0 0 0.1 0 0\n3 0 0 0 0.1 0 0\n4 0 0 0 0.1 0 0\n"
         "5 0 0 0 0.1 0 0\n6 0 0 0 0.1 0 0\n7 0 0 0 0.1 0 0\n8 0 0 0 0.1 0 0\n",
         1,
         0,
         8,
         8,
         {},
         {},
         8},
        {"label column: digits from the 26th character",
         "T\nD\nNumber of crystals xxxxxx12\nTotal volume:\t8\n" + std::string(kTwoCrystals) +
             "3 0 0 0 0.1 0 0\n4 0 0 0 0.1 0 0\n5 0 0 0 0.1 0 0\n6 0 0 0 0.1 0 0\n"
             "7 0 0 0 0.1 0 0\n8 0 0 0 0.1 0 0\n9 0 0 0 0.1 0 0\n10 0 0 0 0.1 0 0\n"
             "11 0 0 0 0.1 0 0\n12 0 0 0 0.1 0 0\n",
         1,
         0,
         12,
         8,
         {},
         {},
         12},
        {"label column: digits from the 24th character",
         "T\nD\nNumber of crystals xxxx102\n"
         "Total volume             8.5\n" +
             std::string(kTwoCrystals),
         1,
         0,
         2,
         8.5,
         {},
         {},
         2},
        {"radius 0 skipped, its number used up",
         std::string(kHeader).replace(std::string(kHeader).find("\t2"), 2, "\t4") +
             "1 0 0 0 0.1 0 0\n2 0 0 0 0.1 0 0\n"
             "77 0 0 0 0 0 0\n4 0 0 0 0.1 0 0\n",
         1,
         0,
         4,
         8,
         {},
         {},
         3},
    };
    for (const Case& c : cases) {
        auto region = Read(c.text);
        const CrystalArray& a = *region->crystals;
        EXPECT_EQ(a.growthType, c.growthType) << c.what;
        EXPECT_EQ(a.boundsKind, c.boundsKind) << c.what;
        EXPECT_EQ(a.statedCount, c.count) << c.what;
        EXPECT_EQ(a.statedVolume, c.volume) << c.what;
        EXPECT_EQ(a.size(), c.crystals) << c.what;
        // The corners are compared with a small tolerance because a cube side comes from a root
        // and need not be exact.
        if (c.boundsKind == kPrismBounds) {
            EXPECT_NEAR(a.boundsLow.x, c.low.x, 1e-12) << c.what;
            EXPECT_NEAR(a.boundsHigh.x, c.high.x, 1e-12) << c.what;
            EXPECT_NEAR(a.boundsHigh.z, c.high.z, 1e-12) << c.what;
        }
        // xList must have one entry for each crystal kept, so a line skipped for radius 0 may not
        // leave an entry behind.
        EXPECT_EQ(a.xList.size(), a.size()) << c.what;
        // The host is shared by all rows, so one alert also fails the rows after it.
        EXPECT_TRUE(host.alerts.empty()) << c.what;
    }
}

TEST_F(IntegrateTest, CylinderBoundsAndDescription) {
    // The five numbers after the label are the centre's x, y and z, the radius and the height. All
    // are different, so a swapped pair would show.
    auto region = Read(
        "T\nMeasured\nextra\nNumber of crystals:\t2\nTotal volume:\t8\n"
        "Ctr/R/H:\t1 2 3 4 5\n" +
        std::string(kTwoCrystals));
    const CrystalArray& a = *region->crystals;
    EXPECT_EQ(a.boundsKind, kCylinderBounds);
    EXPECT_EQ(a.cylCentre.x, 1);
    EXPECT_EQ(a.cylCentre.y, 2);
    EXPECT_EQ(a.cylCentre.z, 3);
    EXPECT_EQ(a.cylRadius, 4);
    EXPECT_EQ(a.cylHeight, 5);
    // The two description lines are joined with nothing between them; a space appears only if the
    // file has one.
    EXPECT_EQ(a.description, "Measuredextra");
}

TEST_F(IntegrateTest, CrystalLineFields) {
    // Decimal, octal and hexadecimal integers, a hexadecimal real, CR LF line
    // ends; short lines keep the previous line's later fields.
    auto region = Read(
        "T\nD\nNumber of crystals:\t4\nTotal volume:\t8\n"
        "01 1.5 -2.25 3e-1 0.125 -3 123456\r\n"
        "0x2 0x1p1 0 0 0.5 010 0x10\r\n"
        "3 7 8 9 1.5\r\n"
        "4\t1\t2\t3\t2.5\t5\t6\r\n");
    const CrystalArray& a = *region->crystals;
    // The loop below indexes four crystals, so a wrong size has to end the test here.
    ASSERT_EQ(a.size(), 4u);
    const struct {
        double x, y, z, r;
        std::int16_t s;
        std::int32_t id;
    } expected[] = {{1.5, -2.25, 0.3, 0.125, -3, 123456},
                    {2, 0, 0, 0.5, 8, 16},
                    {7, 8, 9, 1.5, 8, 16},
                    {1, 2, 3, 2.5, 5, 6}};
    for (std::size_t i = 0; i < 4; ++i) {
        const Crystal& xl = a.xls[i];
        EXPECT_EQ(xl.center.x, expected[i].x) << i;
        EXPECT_EQ(xl.center.y, expected[i].y) << i;
        EXPECT_EQ(xl.center.z, expected[i].z) << i;
        EXPECT_EQ(xl.r, expected[i].r) << i;
        EXPECT_EQ(xl.s, expected[i].s) << i;
        EXPECT_EQ(xl.id, expected[i].id) << i;
    }
}

TEST_F(IntegrateTest, NucleationModelOnlyWithMatchPDF) {
    // The nine numbers after the word form three groups, one for each axis, each holding
    // halfWaves, phase and minProb.
    const std::string text =
        "T\nsim pdf 2, 90, 0.5, 1, 0, 0.25, 0, 0, 1\nNumber of crystals:\t2\n"
        "Total volume:\t8\n" +
        std::string(kTwoCrystals);
    // The same text is read with the preference off and then on, so only the preference can
    // account for the difference.
    prefs.matchPDF = false;
    EXPECT_EQ(Read(text)->crystals->GetNuclProb(), nullptr);

    prefs.matchPDF = true;
    auto region = Read(text);
    const nuclProbType* m = region->crystals->GetNuclProb();
    ASSERT_NE(m, nullptr);
    const nuclProb1D expected[3] = {{2, 90, 0.5}, {1, 0, 0.25}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m->axis[i].halfWaves, expected[i].halfWaves) << i;
        EXPECT_EQ(m->axis[i].phase, expected[i].phase) << i;
        EXPECT_EQ(m->axis[i].minProb, expected[i].minProb) << i;
    }
    // Truncation toward zero; missing numbers leave their axis uniform.
    region = Read("T\npdf: -2.7, 45.9, 0.1, 3\nNumber of crystals:\t2\nTotal volume:\t8\n" +
                  std::string(kTwoCrystals));
    // The pointer is fetched again because assigning the new region destroyed the one it came
    // from.
    m = region->crystals->GetNuclProb();
    ASSERT_NE(m, nullptr);
    // From "-2.7, 45.9, 0.1, 3" the first axis gets -2, 45 and 0.1. The 3 goes to the second axis,
    // whose minProb has no number and stays 1, and the third axis gets nothing at all.
    EXPECT_EQ(m->axis[0].halfWaves, -2);
    EXPECT_EQ(m->axis[0].phase, 45);
    EXPECT_EQ(m->axis[1].halfWaves, 3);
    EXPECT_EQ(m->axis[1].minProb, 1);
    EXPECT_EQ(m->axis[2].minProb, 1);
    // The word without numbers gives no model.
    EXPECT_EQ(Read("T\nsee the pdf\nNumber of crystals:\t2\nTotal volume:\t8\n" +
                   std::string(kTwoCrystals))
                  ->crystals->GetNuclProb(),
              nullptr);
}

TEST_F(IntegrateTest, ExtractDoubleReadsARange) {
    // The arguments are a zero-based start and an end that is not included, so 1 and 3 take "23"
    // out of "12345". An end of -1 means the end of the text. Characters after the number are
    // ignored, and a range without a number gives an empty result.
    EXPECT_EQ(ExtractDouble("ab 1.5x", 2, 7).value(), 1.5);
    EXPECT_EQ(ExtractDouble("12345", 1, 3).value(), 23);
    EXPECT_EQ(ExtractDouble("12345", 2, -1).value(), 345);
    EXPECT_FALSE(ExtractDouble("abc", 0, 3).has_value());
}

TEST_F(IntegrateTest, ReadingIsLocaleIndependent) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    std::string saved = previous ? previous : "C";
    // The second locale is tried only if the first is not installed. A failed setlocale changes
    // nothing, so the skip leaves the locale as it was.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    auto region =
        Read("T\nD\nNumber of crystals:\t1\nTotal volume:\t8.25\n1 0.5 1.25 2 0.75 0 0\n");
    // Restored before the checks, since the locale belongs to the whole process and would affect
    // the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // A parser that followed the locale would stop at the point and give 8.
    EXPECT_EQ(region->crystals->statedVolume, 8.25);
    EXPECT_EQ(region->crystals->xls[0].center.y, 1.25);
}

TEST_F(IntegrateTest, ProgressAndStop) {
    Read(std::string(kHeader) + kTwoCrystals);
    ASSERT_FALSE(host.setups.empty());
    // The progress range runs from 1 to the stated count, here 2.
    EXPECT_EQ(host.setups[0].progMessage, "Reading Crystals...");
    EXPECT_EQ(host.setups[0].min, 1);
    EXPECT_EQ(host.setups[0].max, 2);

    // From here on the host asks for a stop, and the read has to end by throwing StopRequested
    // rather than by returning a partly filled region.
    host.stopAfterChecks = 1;
    try {
        Read(std::string(kHeader) + kTwoCrystals);
        FAIL() << "no stop";
    } catch (const StopRequested&) {
    }
}

// ---- Malformed corpus -------------------------------------------------------------

struct BadFile {
    const char* name;
    // Fragments are matched one by one, so the rest of the wording and their order in the message
    // may change without breaking the test.
    std::vector<std::string> fragments;  // each must appear in the error
    const char* alert;                   // the reader's own alert, or null
};

TEST_F(IntegrateTest, MalformedFilesEndWithAClearErrorNamingTheFile) {
    const char* const header = "Problem reading header data from file";
    const char* const crystals =
        "Problem reading crystals from file.  Probably number of crystal header is wrong.";
    const BadFile cases[] = {
        {"empty.Int", {"is empty"}, header},
        {"header_only.Int", {"ends inside its header, after line 4"}, header},
        {"count_not_number.Int", {"line 3:", "holds no number of crystals", "many"}, nullptr},
        {"count_short_label.Int", {"line 3:", "holds no number of crystals"}, nullptr},
        {"volume_not_number.Int", {"line 4:", "holds no total volume"}, nullptr},
        {"negative_count.Int", {"line 3:", "-4 crystals"}, nullptr},
        {"too_many_crystals.Int",
         {"line 3:", "2147483648 crystals", "at most 2147483647"},
         nullptr},
        {"count_larger_than_lines.Int",
         {"states 5 crystals", "ends after 3 crystal lines"},
         crystals},
        {"one_line_short.Int", {"states 3 crystals", "ends after 2 crystal lines"}, crystals},
        {"out_of_order.Int", {"line 6:", "crystal line 2 carries number 3, expected 2"}, nullptr},
        {"blank_line.Int", {"line 6:", "blank", "crystal line 2"}, nullptr},
        {"binary_bytes.Int", {"line 6:", "0x00", "not a text file"}, nullptr},
        {"not_utf8.Int", {"is not UTF-8 text"}, nullptr},
        {"field_not_number.Int", {"line 6:", "crystal line 2", "y field \"abc\""}, nullptr},
        {"leading_zero_numbers.Int",
         {"line 12:", "crystal line 8", "number field \"08\"", "octal"},
         nullptr},
        {"bounds_wrong_label.Int", {"line 5:", "\"Bounds:\" followed by 6 numbers"}, nullptr},
        {"bounds_five_numbers.Int", {"line 5:", "\"Bounds:\" followed by 6 numbers"}, nullptr},
        {"bounds_inverted.Int", {"line 5:", "high corner"}, nullptr},
        {"no_such_file.Int", {"does not exist"}, nullptr},
        {"space_separated.Int",
         {"line 3:", "holds no number of crystals", "separated by tabs, not spaces"},
         nullptr},
        {"bounds_comma_decimal.Int",
         {"line 5:", "\"Bounds:\" followed by 6 numbers", "a decimal point, not a comma"},
         nullptr},
    };
    for (const BadFile& c : cases) {
        // A new host and calculator for each file, so the alert count below belongs to that file
        // alone.
        RecordingHost h;
        Calculator engine(&h, &prefs);
        const std::string path = std::string(KORVALE_TEST_DATA) + "/integrate/" + c.name;
        stringFile input(false, path);
        try {
            BoundingBox region = ReadRegion(engine.context, input);
            ADD_FAILURE() << c.name << ": read without error";
            // Goes on to the next file, so one that is wrongly accepted does not keep the rest
            // from being checked.
            continue;
        } catch (const MessageError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(path), std::string::npos) << c.name << ": " << text;
            for (const std::string& f : c.fragments)
                EXPECT_NE(text.find(f), std::string::npos) << c.name << ": " << text;
        }
        // Files that end too early raise one alert as well as the error. In the other cases the
        // error is the only report, and the host must have received nothing.
        if (c.alert) {
            // Ends the test on a mismatch, since reading alerts[0] from an empty list would be out
            // of range.
            ASSERT_EQ(h.alerts.size(), 1u) << c.name;
            EXPECT_EQ(h.alerts[0].message, c.alert);
            EXPECT_EQ(h.alerts[0].title, "Unexpected End of File");
        } else {
            EXPECT_TRUE(h.alerts.empty()) << c.name;
        }
    }
}

TEST_F(IntegrateTest, CorpusFilesThatAreWellFormed) {
    const struct {
        const char* name;
        std::size_t crystals;
        std::int32_t boundsKind;
    } cases[] = {{"crlf_hex_octal.Int", 3, 1}, {"three_crystals.Int", 3, 0}, {"planar.Int", 9, 0}};
    for (const auto& c : cases) {
        // The first argument chooses the mode: false opens the file for reading, true for writing.
        stringFile input(false, std::string(KORVALE_TEST_DATA) + "/integrate/" + c.name);
        BoundingBox region = ReadRegion(calc->context, input);
        EXPECT_EQ(region.crystals->size(), c.crystals) << c.name;
        EXPECT_EQ(region.crystals->boundsKind, c.boundsKind) << c.name;
    }
}

// ---- Writer -----------------------------------------------------------------------

TEST_F(IntegrateTest, WrittenFilesReadBackWithTheirBoundsAndCrystals) {
    // The stated volume 1 and the stated bounds deliberately disagree with the dimensions set
    // below, so the output shows where each written value comes from.
    const std::string source =
        "T\nMeasured crystals\nNumber of crystals:\t3\nTotal volume:\t1\n"
        "Bounds:\t0.0004 -1 0 2.15443 3 4\n"
        "1\t0.5\t0.25\t1\t0.125\t2\t11\n2\t1.123456\t2\t3\t0.2\t0\t12\n3\t2\t-0.5\t0.5\t0."
        "3\t1\t13\n";
    auto region = Read(source);
    // The shape is set before its dimensions, because what the numbers mean depends on the shape.
    region->become<RectPrism>();
    region->SetDimensions(2, 4, 4);
    const std::string out = dir.file("written.Int");
    {
        // The inner block destroys the file object before the text is read, so that everything
        // written has reached the disk.
        stringFile file(true, out);
        writeIntegrateFile(*region, file, "First text", "Second text");
    }
    const std::string written = TempDir::read(out);
    // The volume is that of the region, 2 x 4 x 4 = 32, not the stated 1. The bounds are the
    // stated ones, with low corners rounded down and high corners up to three decimals: 0.0004
    // becomes 0.000 and 2.15443 becomes 2.155. Crystal values are rounded to the nearest fifth
    // decimal, so 1.123456 becomes 1.12346.
    EXPECT_EQ(written,
              "First text\nSecond text\nNumber of crystals:\t3\nTotal volume:\t32.00000\n"
              "Bounds:\t0.000\t-1.000\t0.000\t2.155\t3.000\t4.000\n"
              "1\t0.50000\t0.25000\t1.00000\t0.12500\t2\t11\n"
              "2\t1.12346\t2.00000\t3.00000\t0.20000\t0\t12\n"
              "3\t2.00000\t-0.50000\t0.50000\t0.30000\t1\t13");

    stringFile again(false, out);
    BoundingBox back = ReadRegion(calc->context, again);
    const CrystalArray& a = *back.crystals;
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a.boundsKind, kPrismBounds);
    EXPECT_EQ(a.boundsHigh.x, 2.155);  // written outward
    EXPECT_EQ(a.boundsLow.y, -1);
    // Exact equality holds because the file and the literal have the same decimal digits, which
    // parse to the same double.
    EXPECT_EQ(a.xls[1].center.x, 1.12346);
    EXPECT_EQ(a.xls[2].id, 13);
    // Only the second line is the description; the first line is the title and is not joined to
    // it.
    EXPECT_EQ(a.description, "Second text");
    // Everything written inside the bounds is inside them when read back.
    EXPECT_TRUE(StatedBoundsKept(calc->context, back));
    EXPECT_TRUE(host.alerts.empty());
}

// Crystal numbers, indices and counts past the 16-bit range: 40,000 crystals
// read, written in the reader's own text and read back unchanged, with tags
// at the edges of their 16- and 32-bit columns.
TEST_F(IntegrateTest, FortyThousandCrystalsReadWriteAndReadBack) {
    const std::size_t n = 40000;
    std::string lines;
    for (std::size_t i = 1; i <= n; ++i) {
        // x takes 200 steps from 0.05 to 19.95, and y moves on by one step after each 200
        // crystals. With radii of at most 0.018, every crystal stays inside the 0 to 20 bounds.
        const double x = 0.05 + 0.1 * static_cast<double>(i % 200);
        const double y = 0.05 + 0.1 * static_cast<double>(i / 200 % 200);
        // The integer division is 0 for every crystal but the last, where it is 1. The small term
        // adds multiples of 0.00001, so the fifth decimal has to be kept.
        const double z = 0.05 + 0.1 * static_cast<double>(i / 40000) + 0.00001 * (i % 97);
        const double r = 0.01 + 0.001 * static_cast<double>(i % 9);
        // Spreads the tags over the signed 16-bit range: crystal 28087 gets -32767 and crystal
        // 37449 gets 32767.
        const int s = static_cast<int>((i * 7) % 65536) - 32768;
        // The last id is 40000 x 53687 - 1 = 2147479999, which is 3648 below the largest signed
        // 32-bit value.
        const long id = static_cast<long>(i) * 53687 - 1;
        // Uses the writer's own layout of tabs and five decimals, so the same text serves as input
        // and as expected output.
        lines += FormatC("%zu\t%.5f\t%.5f\t%.5f\t%.5f\t%d\t%ld\n", i, x, y, z, r, s, id);
    }
    lines.pop_back();  // the writer ends the last line without a line end
    auto region = Read(
        "T\nMeasured crystals\nNumber of crystals:\t40000\nTotal volume:\t8000\n"
        "Bounds:\t0 0 0 20 20 20\n" +
        lines);
    const CrystalArray& first = *region->crystals;
    ASSERT_EQ(first.size(), n);
    EXPECT_EQ(first.statedCount, 40000);
    EXPECT_EQ(first.xList.size(), n);
    EXPECT_EQ(first.xls[n - 1].id, 40000L * 53687 - 1);
    // Index 32768 is the first past the signed 16-bit range. It holds crystal 32769: 32769 x 7 =
    // 229383, which leaves 32775 modulo 65536, so the tag is 7.
    EXPECT_EQ(first.xls[32768].s, static_cast<int>((32769u * 7) % 65536) - 32768);
    // The progress limit has to hold the full count too, without wrapping round.
    EXPECT_EQ(host.setups.back().max, 40000);

    region->become<RectPrism>();
    // 20 x 20 x 20 gives the 8000 that the source states, so the volume line agrees with it.
    region->SetDimensions(20, 20, 20);
    const std::string out = dir.file("forty_thousand.Int");
    {
        stringFile file(true, out);
        writeIntegrateFile(*region, file, "First text", "Second text");
    }
    EXPECT_EQ(TempDir::read(out),
              "First text\nSecond text\nNumber of crystals:\t40000\nTotal volume:\t8000.00000\n"
              "Bounds:\t0.000\t0.000\t0.000\t20.000\t20.000\t20.000\n" +
                  lines);

    stringFile again(false, out);
    BoundingBox back = ReadRegion(calc->context, again);
    // Checked first, because the loop indexes both arrays up to n.
    ASSERT_EQ(back.crystals->size(), n);
    // Differences are counted and checked once, so a systematic error gives one failure instead of
    // thousands.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Crystal& a = first.xls[i];
        const Crystal& b = back.crystals->xls[i];
        // Exact comparison is right here: both sides were parsed from the same digits.
        if (!(a.center.x == b.center.x && a.center.y == b.center.y && a.center.z == b.center.z &&
              a.r == b.r && a.s == b.s && a.id == b.id))
            ++differing;
    }
    EXPECT_EQ(differing, 0u);
}

TEST_F(IntegrateTest, WrittenCylinderAndHullRegions) {
    auto region =
        Read("T\nD\nNumber of crystals:\t2\nTotal volume:\t1\nCtr/R/H:\t1 2 3 4.0001 5\n" +
             std::string(kTwoCrystals));
    region->become<Cylinder>();
    // The radius is set to 4.0 while the file states 4.0001, so the two can be told apart in the
    // output.
    region->SetDimensions(4.0, 5.0);
    const std::string cyl = dir.file("cyl.Int");
    {
        stringFile file(true, cyl);
        writeIntegrateFile(*region, file, "A", "B");
    }
    stringFile cylIn(false, cyl);
    BoundingBox cylBack = ReadRegion(calc->context, cylIn);
    EXPECT_EQ(cylBack.crystals->boundsKind, kCylinderBounds);
    // The stated radius is written, rounded outward to three decimals: 4.0001 becomes 4.001. The
    // region's own radius would have given 4.
    EXPECT_EQ(cylBack.crystals->cylRadius, 4.001);
    EXPECT_EQ(cylBack.crystals->cylCentre.y, 2);
    EXPECT_EQ(cylBack.crystals->size(), 2u);

    // A hull region writes no bounds line.
    region->become<FacetSet>();
    const std::string hull = dir.file("hull.Int");
    {
        stringFile file(true, hull);
        writeIntegrateFile(*region, file, "A", "B");
    }
    const std::string text = TempDir::read(hull);
    EXPECT_EQ(text.find("Bounds"), std::string::npos);
    EXPECT_EQ(text.find("Ctr/R/H"), std::string::npos);
    // The facet set has no facets yet, so its volume is 0. The first crystal follows the volume
    // line directly, which confirms that nothing stands between them.
    EXPECT_NE(text.find("Total volume:\t0.00000\n1\t"), std::string::npos);
    stringFile hullIn(false, hull);
    BoundingBox hullBack = ReadRegion(calc->context, hullIn);
    // The description "B" has no growth word, so reading does not supply a cube in place of the
    // absent bounds.
    EXPECT_EQ(hullBack.crystals->boundsKind, kNoBounds);
    EXPECT_EQ(hullBack.crystals->size(), 2u);
}

}  // namespace
}  // namespace korvale
