// Numbers of an Integrate file that cannot be kept, a missing volume line and
// unread crystal lines: each is said, naming the file, the line and the field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "engine/Errors.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::RecordingHost;
using testing::TempDir;

const std::string kHeader =
    "Title\nMeasured crystals\nNumber of crystals:\t2\nTotal volume:\t8.0\n";
const std::string kFirst = "1\t0.1\t0.2\t0.3\t0.1\t0\t0\n";

// One unreadable file: `what` labels a failure in the test output, `text` is the whole file, and
// each entry of `fragments` must occur somewhere in the error message.
struct Bad {
    std::string what, text;
    std::vector<std::string> fragments;  // beside the file's path
};

// Reads each bad text twice, as a region and as a hole set, and expects a MessageError with the
// same fragments from both, so the two readers must keep the same checks and wording.
TEST(IntegrateNumbers, FieldsThatAreNotFiniteSingleNumbersAreReadingErrors) {
    // The values sit just past a limit: 1e309 exceeds the largest double (about 1.8e308), -3.5e38
    // fits a double but not a float (about 3.4e38), 40000 exceeds 32767 and 5000000000 exceeds
    // 2147483647. Numbers on the bounds, cylinder and model lines are counted from 1, so in "0 0 0
    // inf 2 2" the bad one is number 4. The inverted prism has low z 5 above high z 1.
    const Bad cases[] = {
        {"nan coordinate",
         kHeader + kFirst + "2\tnan\t1\t1\t0.2\t0\t0\n",
         {"line 6:", "crystal line 2", "x field \"nan\"", "not a finite number"}},
        {"infinite radius",
         kHeader + kFirst + "2\t1\t1\t1\tinf\t0\t0\n",
         {"line 6:", "radius field \"inf\""}},
        {"beyond double",
         kHeader + kFirst + "2\t1\t1e309\t1\t0.2\t0\t0\n",
         {"line 6:", "y field \"1e309\""}},
        {"beyond single",
         kHeader + kFirst + "2\t1\t1\t-3.5e38\t0.2\t0\t0\n",
         {"line 6:", "z field \"-3.5e38\"", "3.4E+38"}},
        {"far below",
         kHeader + "1\t-1e308\t0\t0\t0.1\t0\t0\n" + kFirst,
         {"line 5:", "crystal line 1", "x field \"-1e308\""}},
        {"s beyond 16 bits",
         kHeader + kFirst + "2\t1\t1\t1\t0.2\t40000\t0\n",
         {"line 6:", "s field \"40000\"", "16 bits"}},
        {"id beyond 32 bits",
         kHeader + kFirst + "2\t1\t1\t1\t0.2\t0\t5000000000\n",
         {"line 6:", "id field \"5000000000\"", "32 bits"}},
        {"nan volume",
         "T\nD\nNumber of crystals:\t1\nTotal volume:\tnan\n" + kFirst,
         {"line 4:", "total volume is not a finite number"}},
        {"infinite bounds",
         "T\nD\nNumber of crystals:\t1\nTotal volume:\t8\nBounds:\t0 0 0 inf 2 2\n" + kFirst,
         {"line 5:", "its number 4 is not a finite number"}},
        {"nan cylinder",
         "T\nD\nNumber of crystals:\t1\nTotal volume:\t8\nCtr/R/H:\t0 0 nan 1 1\n" + kFirst,
         {"line 5:", "its number 3 is not a finite number"}},
        {"inverted prism",
         "T\nD\nNumber of crystals:\t1\nTotal volume:\t8\nBounds:\t0 0 5 2 2 1\n" + kFirst,
         {"line 5:", "high corner must lie above its low corner"}},
        {"missing volume line",
         "T\nD\nNumber of crystals:\t2\n" + kFirst + "2\t1\t1\t1\t0.2\t0\t0\n",
         {"line 4:", "total-volume line is missing", "is a crystal line"}},
        {"volume not a number",
         "T\nD\nNumber of crystals:\t1\nTotal volume:\tlarge\n" + kFirst,
         {"line 4:", "holds no total volume"}},
        {"nan in the nucleation model",
         "T\nsim pdf 2, nan, 0.5, 1, 0, 0.25, 0, 0, 1\nNumber of crystals:\t1\nTotal volume:\t8\n" +
             kFirst,
         {"line 2:", "nucleation model's number 2"}},
        {"half waves beyond 16 bits",
         "T\nsim pdf 2, 90, 0.5, 6e18, 0, 0.25, 0, 0, 1\nNumber of crystals:\t1\nTotal "
         "volume:\t8\n" +
             kFirst,
         {"line 2:", "nucleation model's number 4", "16 bits"}},
    };
    // The default settings leave matchPDF off. It is switched on here for all the cases, also for
    // those whose second line holds no nucleation model.
    PrefStruct prefs = DefaultPrefs();
    prefs.matchPDF = true;
    TempDir dir;
    for (const Bad& c : cases) {
        RecordingHost host;
        RunContext context(&host, prefs);
        // The same name is written again for each case, so a message is tied to its case by `what`
        // and not by the path.
        const std::string path = dir.write("bad.Int", c.text);
        for (bool asHoles : {false, true}) {
            // The file is opened anew for each reader, so the hole set reading does not depend on
            // how far the region reading got before it threw.
            stringFile input(false, path);
            try {
                if (asHoles)
                    ReadHoleSet(context, 100, input);
                else
                    ReadRegion(context, input);
                // ADD_FAILURE does not end the test, so the remaining cases still run and are
                // reported.
                ADD_FAILURE() << c.what << ": read without error";
            } catch (const MessageError& e) {
                const std::string text = e.what();
                EXPECT_NE(text.find("Cannot read the Integrate file \"" + path + "\""),
                          std::string::npos)
                    << c.what << ": " << text;
                // The fragments are looked for one by one, in no fixed order, so wording between
                // them may change without breaking the test.
                for (const std::string& f : c.fragments)
                    EXPECT_NE(text.find(f), std::string::npos) << c.what << ": " << text;
            }
        }
    }
}

// The stated count decides what is read; lines beyond it are warned of once
// (blank lines at the end are not crystal lines).
TEST(IntegrateNumbers, CrystalLinesBeyondTheStatedCountAreWarnedOf) {
    // `stated` goes into the header, `lines` is how many crystal lines are written, and `tail` is
    // added after the last of them. With {1, 4, "\n"} the warning must say 4 lines, as the blank
    // one at the end does not count.
    struct Case {
        int stated, lines;
        const char* tail;
        bool warned;
    } cases[] = {
        {2, 2, "", false}, {2, 2, "\n\n  \n", false}, {3, 4, "", true}, {1, 4, "\n", true}};
    PrefStruct prefs = DefaultPrefs();
    TempDir dir;
    for (const Case& c : cases) {
        std::string text =
            "T\nD\nNumber of crystals:\t" + std::to_string(c.stated) + "\nTotal volume:\t8\n";
        // Centres lie 0.1 apart along x and the radius is 0.05, so neighbouring spheres touch
        // without overlapping.
        for (int i = 1; i <= c.lines; ++i)
            text += std::to_string(i) + "\t" + std::to_string(i * 0.1) + "\t0\t0\t0.05\t0\t0\n";
        const std::string path = dir.write("extra.Int", text + c.tail);
        // A new host for each case keeps the alerts of one case out of the count for the next.
        RecordingHost host;
        RunContext context(&host, prefs);
        stringFile input(false, path);
        BoundingBox region = ReadRegion(context, input);
        // The stated count wins over the lines present: with 3 stated and 4 written, 3 crystals
        // are kept.
        EXPECT_EQ(region.crystals->size(), static_cast<std::size_t>(c.stated));
        if (!c.warned) {
            EXPECT_TRUE(host.alerts.empty()) << c.stated << " of " << c.lines;
            continue;
        }
        // An assertion that ends the test is needed here, because the next checks index the first
        // alert.
        ASSERT_EQ(host.alerts.size(), 1u);
        EXPECT_EQ(host.alerts[0].title, "Korvale Warning");
        EXPECT_EQ(host.alerts[0].message, "The Integrate file \"" + path + "\" states " +
                                              std::to_string(c.stated) + " crystals but holds " +
                                              std::to_string(c.lines) +
                                              " crystal lines; only the first " +
                                              std::to_string(c.stated) + " are analysed.");
    }
}

}  // namespace
}  // namespace korvale
