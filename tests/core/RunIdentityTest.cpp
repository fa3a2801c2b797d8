#include <gtest/gtest.h>

#include <regex>

#include "core/RunIdentity.h"

namespace korvale {
namespace {

TEST(RunIdentity, NamesTheStartInUtcAndTellsRunsOfOneSecondApart) {
    // 2027-01-03 08:06:55 UTC.
    const auto at = std::chrono::system_clock::from_time_t(1798963615);
    const RunIdentity a = MakeRunIdentity(at, 0x5f3a9c1e);
    EXPECT_EQ(a.id, "20270103T080655Z-5f3a9c1e");
    EXPECT_EQ(a.started, "2027-01-03T08:06:55Z");
    EXPECT_NE(MakeRunIdentity(at, 7).id, a.id);

    const RunIdentity now = NewRunIdentity();
    EXPECT_TRUE(std::regex_match(now.id, std::regex("[0-9]{8}T[0-9]{6}Z-[0-9a-f]{8}"))) << now.id;
    EXPECT_NE(NewRunIdentity().id, now.id);
    EXPECT_FALSE(now.empty());
    EXPECT_TRUE(RunIdentity{}.empty());
}

// 64-bit FNV-1a's published values: a report's digest is the same on every
// platform and in every build.
TEST(RunIdentity, DigestIsFnv1aOfTheBytes) {
    EXPECT_EQ(ContentDigest(""), "cbf29ce484222325");
    EXPECT_EQ(ContentDigest("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(ContentDigest("foobar"), "85944171f73967e8");
    EXPECT_NE(ContentDigest("run\n1"), ContentDigest("run\n2"));
}

}  // namespace
}  // namespace korvale
