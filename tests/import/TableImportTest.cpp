// Object tables: the tokenizer's quoting and line ends, the recognised
// layouts and their units, the errors that name row and column, and the
// round trip of an import through the Integrate reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "crystals/CrystalArray.h"
#include "import/CsvTable.h"
#include "import/Import.h"
#include "import/ImportError.h"
#include "import/TableImport.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "support/TempDir.h"

namespace korvale::testing {

// Parses small texts without being told the separator and compares separator, header and cells
// with what is written beside them.
TEST(CsvTable, QuotingSeparatorsAndLineEnds) {
    // The cases cover a plain file; a byte order mark with CRLF, a blank line and no final line
    // end; quoted separators, doubled quotes and line breaks; a decimal comma beside semicolons;
    // and blanks around cells. The byte order mark is a literal of its own because the "a" after
    // it is a hex digit and would be read as part of the last escape.
    const struct {
        const char* text;
        char separator;
        std::vector<std::string> header;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"a,b\n1,2\n", ',', {"a", "b"}, {{"1", "2"}}},
        {"\xEF\xBB\xBF"
         "a\tb\r\n1\t2\r\n\r\n3\t4",
         '\t',
         {"a", "b"},
         {{"1", "2"}, {"3", "4"}}},
        {"\"x, y\",b\n\"1\"\"2\",\"line\nbreak\"\n", ',', {"x, y", "b"}, {{"1\"2", "line\nbreak"}}},
        {"a;b\n1,5;2\n", ';', {"a", "b"}, {{"1,5", "2"}}},
        {" a , b \n 1 , 2 \n", ',', {"a", "b"}, {{"1", "2"}}},
    };
    for (const auto& c : cases) {
        const CsvTable t = ParseCsv(c.text, "t.csv");
        EXPECT_EQ(t.separator, c.separator) << c.text;
        EXPECT_EQ(t.header, c.header) << c.text;
        // The row count has to match before the loop below indexes the parsed rows by the expected
        // ones.
        ASSERT_EQ(t.rows.size(), c.rows.size()) << c.text;
        for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(t.rows[r].cells, c.rows[r]);
    }
    EXPECT_EQ(ParseCsv("a\tb\n1\t2\n\n3\t4\n", "t").rows[1].line, 4u);
}

namespace {

// Options for cubic voxels with the given edge, in micrometres unless another unit is named.
ImportOptions Voxels(double size, const char* unit = "um") {
    ImportOptions o;
    o.voxelSize = VoxelSize{size, size, size};
    o.unit = unit;
    return o;
}

// Gives the message of the ImportError, or "imported" when the text is accepted. That word lacks
// the "t.csv: " prefix the caller looks for, so an unexpected success fails there. Any other
// exception passes through and fails the test.
std::string ErrorOf(const std::string& text, const ImportOptions& o) {
    try {
        ImportTable(ParseCsv(text, "t.csv"), o, "t.csv");
    } catch (const ImportError& e) {
        return e.what();
    }
    return "imported";
}

}  // namespace

// Describes one object in the conventions of several tools and expects the same label, centre and
// radius in centimetres from each.
TEST(TableImport, RecognisedLayoutsGiveTheSameCrystal) {
    // One object: voxel-index centre (x 3, y 2, z 1), 8 voxels of 2 um.
    const double cx = 3.5 * 2e-4, cy = 2.5 * 2e-4, cz = 1.5 * 2e-4;
    // One voxel is (2e-4)^3 = 8e-12 cm^3, so eight make 6.4e-11 cm^3 and a radius of about
    // 2.4814e-4 cm.
    const double r = std::cbrt(3 * 8 * 8e-12 / (4 * M_PI));
    // The same x centre is 3 as a zero-based index, 4 in MATLAB's one-based count, and (3 + 0.5) *
    // 2 = 7 in micrometres. The volume is 8 voxels or 8 * 2^3 = 64 cubic micrometres. The
    // equivalent diameter of 2.4814 voxels, times 2 and halved, gives a radius of 2.4814 um.
    const struct {
        const char* text;
        ImportOptions options;
        const char* kind;
    } cases[] = {
        {"label,centroid-0,centroid-1,centroid-2,area\n4,1,2,3,8\n", Voxels(2),
         "scikit-image regionprops_table"},
        {"label,centroid-0,centroid-1,centroid-2,equivalent_diameter\n4,1,2,3,2.4814019635976003\n",
         Voxels(2), "scikit-image regionprops_table"},
        {"Label,Volume,Centroid.X,Centroid.Y,Centroid.Z\n4,64,7,5,3\n",
         [] {
             // Lengths in this table are already calibrated, so only the unit is given and no
             // voxel size.
             ImportOptions o;
             o.unit = "um";
             return o;
         }(),
         "MorphoLibJ Analyze Regions 3D table"},
        {"Volume,Centroid_1,Centroid_2,Centroid_3\n0,NaN,NaN,NaN\n0,NaN,NaN,NaN\n0,NaN,NaN,NaN\n"
         "8,4,3,2\n",
         Voxels(2), "MATLAB regionprops3 table"},
        {"Nb\tLabel\tCX (pix)\tCY (pix)\tCZ (pix)\tVolume (pix)\n1\t4\t3\t2\t1\t8\n", Voxels(2),
         "3D ImageJ Suite measurement table"},
        {"Label,CX (micron),CY (micron),CZ (micron),Volume (micron^3)\n4,7,5,3,64\n",
         {},
         "3D ImageJ Suite measurement table"},
        {"id,px,py,pz,rad\n4,0.007,0.005,0.003,0.0024814019636\n",
         [&] {
             // These headings match no known layout, so the options name the columns. In
             // millimetres 0.007 is 7e-4 cm, the same as 3.5 voxels of 2e-4 cm, so no half voxel
             // is added here.
             ImportOptions o;
             o.unit = "mm";
             o.xColumn = "px", o.yColumn = "py", o.zColumn = "pz", o.radiusColumn = "rad";
             o.labelColumn = "id";
             o.radiusColumn = "rad";
             return o;
         }(),
         "table"},
    };
    for (const auto& c : cases) {
        const ImportedDataset d = ImportTable(ParseCsv(c.text, "t.csv"), c.options, "t.csv");
        EXPECT_EQ(d.kind, c.kind);
        // In the MATLAB case the three rows with volume 0 must be left out, yet still be counted,
        // since the fourth row has to come out as label 4.
        ASSERT_EQ(d.crystals.size(), 1u) << c.text;
        EXPECT_EQ(d.crystals[0].label, 4) << c.text;
        EXPECT_NEAR(d.crystals[0].x, cx, 1e-12) << c.text;
        EXPECT_NEAR(d.crystals[0].y, cy, 1e-12) << c.text;
        EXPECT_NEAR(d.crystals[0].z, cz, 1e-12) << c.text;
        EXPECT_NEAR(d.crystals[0].r, r, 1e-9 * r) << c.text;
        // A table does not state the size of the image, so no upper bound may be made up.
        EXPECT_FALSE(d.boxHigh);
    }
}

// Feeds in tables with one thing wrong and looks for the parts of the message that lead a user to
// the cell or option at fault.
TEST(TableImport, BadCellsAndMissingUnitsNameTheRowAndColumn) {
    // This header counts as row 1, so the first data row is row 2 in the expected messages.
    const std::string sk = "label,centroid-0,centroid-1,centroid-2,area\n";
    // Only fragments are compared, which leaves the rest of the wording free. An area of 0 is an
    // error in this layout, although a MATLAB row with volume 0 is skipped as an unused label.
    const struct {
        std::string text;
        ImportOptions options;
        std::vector<std::string> fragments;
    } cases[] = {
        {sk + "1,1,2,3,8\n2,1,x,3,8\n",
         Voxels(1),
         {"t.csv: row 3, column 3 \"centroid-1\"", "not a number"}},
        {sk + "1,1,2,inf,8\n", Voxels(1), {"row 2, column 4", "not a finite number"}},
        {sk + "1,1,2,3,-8\n", Voxels(1), {"row 2, column 5 \"area\"", "not a positive size"}},
        {sk + "1,1,2,3,0\n", Voxels(1), {"row 2, column 5", "not a positive size"}},
        {sk + "1,1,2,3,8\n1,1,2,3,8\n", Voxels(1), {"row 3: label 1 repeats the label of row 2"}},
        {sk + "1.5,1,2,3,8\n", Voxels(1), {"row 2, column 1 \"label\"", "not an integer label"}},
        {sk + "1,1,2,3,8\n", {}, {"--voxel-size"}},
        {sk + "1,1,2,3\n", Voxels(1), {"row 2 has 4 cells, the header has 5"}},
        {"Label,Volume,Centroid.X,Centroid.Y,Centroid.Z\n1,1,1,1,1\n", {}, {"--unit"}},
        {"Label,Centroid.X,Centroid.Y,Centroid.Z\n1,1,1,1\n", Voxels(1), {"no size column"}},
        {"a,b,c\n1,2,3\n", {}, {"not one Korvale recognises", "--x"}},
        {sk + "\"1,1,2,3,8\n", Voxels(1), {"quote opened at line 2 is never closed"}},
        {"a,a\n1,2\n", {}, {"names the column \"a\" twice"}},
        {sk + "1,1,2,3,8\n",
         [] {
             // The voxel size is valid here, so the unknown unit is the one reason left to refuse
             // the table.
             ImportOptions o = Voxels(1);
             o.unit = "furlong";
             return o;
         }(),
         {"unknown unit \"furlong\""}},
    };
    for (const auto& c : cases) {
        const std::string text = ErrorOf(c.text, c.options);
        // A search from the end that may start only at position 0 is a test for a prefix.
        EXPECT_EQ(text.rfind("t.csv: ", 0), 0u) << text;
        for (const std::string& f : c.fragments)
            EXPECT_NE(text.find(f), std::string::npos) << c.text << " -> " << text;
    }
}

// Imports a table, writes it as an Integrate file and reads that with the ordinary reader, then
// checks when writing must be refused.
TEST(TableImport, WrittenFileReadsBackAsTheSameCrystalsAndBounds) {
    TempDir dir;
    // The labels start at 10, so ids that were merely counted from 1 would not match.
    const std::string source = dir.write("grains diffusion.csv",
                                         "label,centroid-0,centroid-1,centroid-2,area\n"
                                         "10,1,2,3,8\n11,4.25,5,6,27\n12,7,8,9.125,1000\n");
    ImportedDataset d = ImportTableFile(source, Voxels(2.5));
    // A table import leaves the box unset, so it is filled in here to have bounds to write and
    // read back.
    d.boxHigh = std::array<double, 3>{0.01, 0.02, 0.03};  // as a label image states it
    const std::string out = DefaultIntegratePath(source);
    // The default output lies in the source's folder, with .csv replaced by .Int and the space in
    // the name kept.
    EXPECT_EQ(out, dir.file("grains diffusion.Int"));
    WriteImportedIntegrate(d, out, false);

    stringFile in(false, out);
    CrystalArray xls(10);
    ReadMergeFile(xls, in);
    // The file's name holds a word that would mark a simulated dataset; the
    // description leaves it out, so the dataset stays a measured one.
    EXPECT_EQ(xls.growthType, 1);
    EXPECT_EQ(xls.boundsKind, 1);
    EXPECT_NEAR(xls.boundsHigh.x, 0.01, 1e-12);
    EXPECT_NEAR(xls.boundsHigh.z, 0.03, 1e-12);
    // Stops the test before the loop could index past a shorter array.
    ASSERT_EQ(xls.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(xls.xls[i].id, d.crystals[i].label);
        // For label 10 the x index is 3, so x is 3.5 * 2.5e-4 = 8.75e-4 cm. The tolerance of 5e-9
        // cm is 0.00005 um, far below the voxel edge of 2.5 um.
        EXPECT_NEAR(xls.xls[i].center.x, d.crystals[i].x, 5e-9);
        EXPECT_NEAR(xls.xls[i].center.y, d.crystals[i].y, 5e-9);
        EXPECT_NEAR(xls.xls[i].center.z, d.crystals[i].z, 5e-9);
        EXPECT_NEAR(xls.xls[i].r, d.crystals[i].r, 5e-9);
    }
    EXPECT_TRUE(IsImportOf(out, source));

    // An existing file stays unless forced; an empty dataset writes nothing.
    const std::string before = TempDir::read(out);
    // The dataset still holds its three crystals, so the refusal comes from the existing file.
    EXPECT_THROW(WriteImportedIntegrate(d, out, false), ImportError);
    EXPECT_EQ(TempDir::read(out), before);
    d.crystals.clear();
    // This path is new, so here the empty dataset is what causes the refusal.
    EXPECT_THROW(WriteImportedIntegrate(d, dir.file("empty.Int"), false), ImportError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.Int")));
}

}  // namespace korvale::testing
