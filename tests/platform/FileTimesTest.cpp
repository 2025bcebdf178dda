#include "FileTimes.h"

#include "Sandbox.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

using platform::FileTimes;

namespace {

// Every test pins the time zone and puts the old one back afterwards.
class FileTimesTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        const char* tz = std::getenv("TZ");
        if (tz)
            savedTz_ = tz;
        UseZone("CET-1CEST,M3.5.0,M10.5.0/3"); // central Europe, without needing tzdata
    }
    void TearDown() override {
        if (savedTz_)
            ::setenv("TZ", savedTz_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        SandboxTest::TearDown();
    }
    static void UseZone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A date from its calendar parts: whole days since 1899-12-30 plus the time of day.
    static double Date(int days, int hour, int minute, int second) {
        return days + (hour * 3600 + minute * 60 + second) / 86400.0;
    }
    static std::time_t Local(int year, int month, int day, int hour, int minute, int second) {
        return kvtest::LocalTime(year, month, day, hour, minute, second);
    }

private:
    std::optional<std::string> savedTz_;
};

// 2004-03-09 is day 38055 counted from 1899-12-30.
TEST_F(FileTimesTest, RoundTripThroughAFile) {
    const double date = Date(38055, 14, 37, 5);
    const std::string file = WriteFile("times/a file ü.txt", "x");
    ASSERT_TRUE(FileTimes::SetAll(file, date));

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, Local(2004, 3, 9, 14, 37, 5));
    EXPECT_EQ(st.st_atime, st.st_mtime);
    // 14:37:05 CET is 13:37:05 UTC.
    EXPECT_EQ(st.st_mtime, 1078839425);

    const std::optional<double> back = FileTimes::Modified(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(*back, date, 0.5 / 86400.0);
    EXPECT_EQ(FileTimes::FromDate(*back), st.st_mtime);
}

TEST_F(FileTimesTest, KnownDates) {
    const struct {
        double date;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {0.0, 1899, 12, 30, 0, 0, 0},
        {0.5, 1899, 12, 30, 12, 0, 0},
        {1.0, 1899, 12, 31, 0, 0, 0},
        {-1.25, 1899, 12, 29, 6, 0, 0}, // before the base the time of day still counts up
        {25569.0, 1970, 1, 1, 0, 0, 0},
        {36526.75, 2000, 1, 1, 18, 0, 0},
        {Date(45473, 23, 59, 59), 2024, 6, 30, 23, 59, 59}, // summer time
        {Date(73050, 12, 0, 0), 2099, 12, 31, 12, 0, 0},
    };
    for (const auto& c : cases) {
        const std::time_t t = Local(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(FileTimes::FromDate(c.date), t) << c.date;
        EXPECT_NEAR(FileTimes::ToDate(t), c.date, 0.5 / 86400.0) << c.date;
    }
}

TEST_F(FileTimesTest, DaylightSavingChanges) {
    // 2021-03-28 02:30 does not exist in central Europe; 2021-10-31 02:30 happens twice.
    const double skipped = Date(44283, 2, 30, 0);
    const std::time_t forward = FileTimes::FromDate(skipped);
    EXPECT_NE(forward, static_cast<std::time_t>(-1));
    const double shown = FileTimes::ToDate(forward);
    EXPECT_GT(shown, Date(44283, 1, 59, 59));
    EXPECT_LT(shown, Date(44283, 4, 0, 0));

    const double repeated = Date(44500, 2, 30, 0);
    const std::time_t first = FileTimes::FromDate(repeated);
    EXPECT_EQ(first, 1635640200); // 00:30 UTC, the earlier of the two
    EXPECT_NEAR(FileTimes::ToDate(first), repeated, 0.5 / 86400.0);
    EXPECT_NEAR(FileTimes::ToDate(first + 3600), repeated, 0.5 / 86400.0);

    // Every second of the hours around both changes goes there and back.
    for (std::time_t t : {std::time_t{1616893200 - 7200}, std::time_t{1635638400 - 3600}}) {
        for (std::time_t s = t; s < t + 4 * 3600; s += 97) {
            const std::time_t back = FileTimes::FromDate(FileTimes::ToDate(s));
            // Within the repeated hour the later instant reads back as the earlier one.
            const bool secondPass = s >= 1635642000 && s < 1635645600;
            EXPECT_EQ(back, secondPass ? s - 3600 : s) << s;
        }
    }
}

TEST_F(FileTimesTest, OtherZoneGivesOtherInstant) {
    const double date = Date(38055, 14, 37, 5);
    const std::time_t berlin = FileTimes::FromDate(date);
    UseZone("UTC0");
    EXPECT_EQ(FileTimes::FromDate(date), berlin + 3600);
}

TEST_F(FileTimesTest, RefusesDatesOutOfRange) {
    const std::string file = WriteFile("f.txt", "x");
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e12, -1e12})
        EXPECT_FALSE(FileTimes::SetAll(file, bad)) << bad;
    EXPECT_FALSE(FileTimes::SetAll(Path("missing"), 38055.0));
    EXPECT_FALSE(FileTimes::Modified(Path("missing")).has_value());
}

TEST_F(FileTimesTest, NowIsToday) {
    const double now = FileTimes::Now();
    EXPECT_NEAR(now, FileTimes::ToDate(std::time(nullptr)), 1.0 / 24.0);
    EXPECT_GT(now, 45000.0); // after 2023
}

} // namespace
