/*
 * Pins the exact text of the number formatters and how the parsers read C-style input. Expected
 * strings are compared character by character. The locale test changes state shared by the whole
 * process, so it has to put it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "core/Format.h"

namespace korvale {
namespace {

TEST(Format, ReportFormats) {
    EXPECT_EQ(FormatE7(1.23456784), "1.2345678E+00");
    EXPECT_EQ(FormatE7(-0.000125), "-1.2500000E-04");
    EXPECT_EQ(FormatE7(std::nan("")), "NAN");
    EXPECT_EQ(FormatE7(-std::nan("")), "NAN");
    // Volatile keeps the division from being folded, so the not-a-number is made at run time with
    // whatever sign the processor gives it.
    volatile double zero = 0;
    EXPECT_EQ(FormatE7(zero / zero), "NAN");
    EXPECT_EQ(FormatE7(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(FormatF(0.5), "0.500000");
    EXPECT_EQ(FormatD(-42), "-42");
    EXPECT_EQ(FormatC("%d\t%.7E", 3, 2.0), "3\t2.0000000E+00");
}

TEST(Format, LongOutputIsNotTruncated) {
    std::string wide(600, 'x');
    EXPECT_EQ(FormatC("%s|%d", wide.c_str(), 7), wide + "|7");
}

TEST(Format, ParsesLikeScanf) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
        // Characters consumed, leading blanks included: two blanks and "42" make 4. The prefix
        // picks the base, so "017" is 8 + 7 = 15.
        std::size_t used;
    } ints[] = {
        {"  42 rest", 42, 4}, {"0x1F", 31, 4},          {"017", 15, 3},
        {"-5", -5, 2},        {"abc", std::nullopt, 0},
    };
    for (const Case& c : ints) {
        std::size_t used = 0;
        EXPECT_EQ(ParseIntC(c.text, &used), c.value) << c.text;
        if (c.value) {
            EXPECT_EQ(used, c.used) << c.text;
        }
    }
    EXPECT_DOUBLE_EQ(*ParseDoubleC("\t1.5e2xyz"), 150.0);
    EXPECT_FALSE(ParseDoubleC("").has_value());
    EXPECT_FALSE(ParseDoubleC("  ,5").has_value());
}

// Reports must not change with the process locale (Qt sets it from the
// environment).
TEST(Format, IgnoresACommaDecimalLocale) {
    const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    const char* chosen = nullptr;
    for (const char* name : candidates)
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    if (!chosen) GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_EQ(FormatE7(1.5), "1.5000000E+00");
    EXPECT_EQ(FormatF(2.25), "2.250000");
    EXPECT_DOUBLE_EQ(*ParseDoubleC("2.5"), 2.5);
    // A failed EXPECT does not leave the test, so this line is still reached and later tests see
    // the "C" locale.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace korvale
