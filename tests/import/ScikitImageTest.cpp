// A label image of known balls, made and measured by scikit-image's
// regionprops_table in the test (Debian's python3-skimage, -tifffile and
// -numpy), imports to exactly the centres and volumes scikit-image computes;
// so does each recognised table, written from those figures the way its tool
// writes it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include "import/Import.h"
#include "support/TempDir.h"

#ifndef KORVALE_TEST_PYTHON
// The script is run through a shell command with this path unquoted, so a path set at compile time
// must hold no spaces or shell characters.
#define KORVALE_TEST_PYTHON "/usr/bin/python3"
#endif

namespace korvale::testing {

namespace {

// The first argument names the folder that takes the output, and exit code 3 means a Python module
// is missing. Balls are listed as z, y, x, radius in voxel indices, and a voxel belongs to one
// when its index lies within the radius. Labels run 100, 137, 174 up to 285, so they have gaps and
// an importer that numbers objects by itself would fail. Only balls.tif carries its 2.5 micron
// spacing; balls_deflate.tif is written without it.
constexpr const char* kScript = R"PY(
import csv, sys
try:
    import numpy as np, tifffile
    from skimage.measure import regionprops_table
except ImportError:
    sys.exit(3)
out = sys.argv[1]
z, y, x = np.mgrid[0:36, 0:40, 0:44]
labels = np.zeros((36, 40, 44), np.uint16)
balls = [(9.3, 10, 11, 5.2), (20, 24.6, 30, 7.1), (28, 9, 33.4, 3.3), (6, 31, 8, 2.6),
         (30, 33, 12, 4.4), (17, 12, 36, 1.5)]
for n, (bz, by, bx, r) in enumerate(balls):
    labels[(z - bz) ** 2 + (y - by) ** 2 + (x - bx) ** 2 <= r * r] = 100 + 37 * n
tifffile.imwrite(out + '/balls.tif', labels, imagej=True, resolution=(1 / 2.5, 1 / 2.5),
                 metadata={'axes': 'ZYX', 'spacing': 2.5, 'unit': 'micron'})
tifffile.imwrite(out + '/balls_deflate.tif', labels, compression='zlib')
t = regionprops_table(labels, properties=('label', 'centroid', 'area', 'equivalent_diameter'))
n = len(t['label'])
def write(name, header, rows, delimiter=','):
    with open(out + '/' + name, 'w', newline='') as f:
        w = csv.writer(f, delimiter=delimiter)
        w.writerow(header)
        w.writerows(rows)
# scikit-image itself (through pandas' to_csv the columns are the same).
write('skimage.csv', ['label', 'centroid-0', 'centroid-1', 'centroid-2', 'area'],
      [[t['label'][i], repr(t['centroid-0'][i]), repr(t['centroid-1'][i]),
        repr(t['centroid-2'][i]), t['area'][i]] for i in range(n)])
write('skimage_diameter.csv', ['label', 'centroid-0', 'centroid-1', 'centroid-2',
                               'equivalent_diameter'],
      [[t['label'][i], repr(t['centroid-0'][i]), repr(t['centroid-1'][i]),
        repr(t['centroid-2'][i]), repr(t['equivalent_diameter'][i])] for i in range(n)])
# MorphoLibJ: calibrated centres of the voxel centres, volumes in unit^3.
s = 2.5
write('morpholibj.csv', ['', 'Label', 'Volume', 'Centroid.X', 'Centroid.Y', 'Centroid.Z'],
      [[i + 1, t['label'][i], repr(t['area'][i] * s ** 3), repr((t['centroid-2'][i] + 0.5) * s),
        repr((t['centroid-1'][i] + 0.5) * s), repr((t['centroid-0'][i] + 0.5) * s)]
       for i in range(n)])
# MATLAB regionprops3 + writetable: one row per label 1..max, one-based x, y, z.
rows = [[0, 'NaN', 'NaN', 'NaN'] for _ in range(int(t['label'].max()))]
for i in range(n):
    rows[t['label'][i] - 1] = [t['area'][i], repr(t['centroid-2'][i] + 1),
                               repr(t['centroid-1'][i] + 1), repr(t['centroid-0'][i] + 1)]
write('matlab.csv', ['Volume', 'Centroid_1', 'Centroid_2', 'Centroid_3'], rows)
# The 3D ImageJ Suite: a tab-separated table of voxel centres.
write('suite.tsv', ['Nb', 'Name', 'Label', 'CX (pix)', 'CY (pix)', 'CZ (pix)', 'Volume (pix)'],
      [[i + 1, 'obj%d' % (i + 1), t['label'][i], repr(t['centroid-2'][i]),
        repr(t['centroid-1'][i]), repr(t['centroid-0'][i]), t['area'][i]] for i in range(n)],
      '\t')
with open(out + '/expected.txt', 'w') as f:
    for i in range(n):
        f.write('%d %r %r %r %d\n' % (t['label'][i], t['centroid-0'][i], t['centroid-1'][i],
                                      t['centroid-2'][i], t['area'][i]))
)PY";

// The centre is in zero-based voxel indices, in the z, y, x order of centroid-0 to centroid-2, and
// area is a count of voxels.
struct Measured {
    double z, y, x;
    double area;
};

}  // namespace

// Runs the script once, loads expected.txt as the reference, then imports seven sources and holds
// each crystal against the reference entry with the same label.
TEST(ScikitImage, LabelImageAndEveryRecognisedTableGiveItsCentroidsAndVolumes) {
    TempDir dir;
    const std::string script = dir.write("make.py", kScript);
    // The result is a wait status and not the exit code itself, so WIFEXITED has to hold before
    // WEXITSTATUS means anything.
    const int status = std::system(
        (std::string(KORVALE_TEST_PYTHON) + " " + script + " " + dir.path().string()).c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "python3-skimage, python3-tifffile or python3-numpy is not installed";
    // Any other failure of the script fails the test here, before half-written files are compared.
    ASSERT_EQ(status, 0);

    std::map<std::int64_t, Measured> expected;
    std::ifstream in(dir.file("expected.txt"));
    std::int64_t label;
    Measured m;
    while (in >> label >> m.z >> m.y >> m.x >> m.area) expected[label] = m;
    // A missing or cut expected.txt ends the loop above without an error, so the six balls are
    // counted here.
    ASSERT_EQ(expected.size(), 6u);

    const double s = 2.5e-4;  // 2.5 um in cm
    // For sources that state positions as voxel indices and sizes as voxel counts or voxel
    // diameters: both a size and a unit are needed to reach centimetres.
    ImportOptions voxels;
    voxels.voxelSize = VoxelSize{2.5, 2.5, 2.5};
    voxels.unit = "um";
    // The MorphoLibJ figures are already multiplied by 2.5, so a voxel size has no place here and
    // the unit is enough.
    ImportOptions unitOnly;
    unitOnly.unit = "um";
    const struct {
        const char* file;
        ImportOptions options;
    } sources[] = {{"balls.tif", {}},
                   {"balls_deflate.tif", voxels},
                   {"skimage.csv", voxels},
                   {"skimage_diameter.csv", voxels},
                   {"morpholibj.csv", unitOnly},
                   {"matlab.csv", voxels},
                   {"suite.tsv", voxels}};
    for (const auto& source : sources) {
        const ImportedDataset d = ReadImportSource(dir.file(source.file), source.options);
        // The MATLAB table has 285 rows, one per label up to the largest, and 279 of them are
        // empty with volume 0 and NaN centres. They must be dropped for the count to come to six.
        ASSERT_EQ(d.crystals.size(), expected.size()) << source.file;
        for (const ImportedCrystal& c : d.crystals) {
            // MATLAB's table has no label column: its rows are the labels.
            ASSERT_TRUE(expected.count(c.label)) << source.file << " label " << c.label;
            const Measured& e = expected.at(c.label);
            // Index 0 is the centre of the first voxel, which lies half a voxel inside the image's
            // corner. Index 10 therefore becomes 10.5 * 2.5e-4 = 2.625e-3 cm.
            EXPECT_NEAR(c.x, (e.x + 0.5) * s, 1e-13) << source.file;
            EXPECT_NEAR(c.y, (e.y + 0.5) * s, 1e-13) << source.file;
            EXPECT_NEAR(c.z, (e.z + 0.5) * s, 1e-13) << source.file;
            // The radius is that of a sphere with the object's volume. For 8 voxels the volume is
            // 8 * (2.5e-4)^3 = 1.25e-10 cm^3 and the radius about 3.10e-4 cm.
            const double r = std::cbrt(3 * e.area * s * s * s / (4 * std::numbers::pi));
            EXPECT_NEAR(c.r, r, 1e-12 * r) << source.file;
        }
    }
}

}  // namespace korvale::testing
