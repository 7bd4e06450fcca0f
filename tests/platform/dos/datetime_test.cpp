// Seconds since 1970 and calendar fields: UTC both ways, local time by the zone, carry-over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/dos.h"

namespace {

// Converts fixed moments to calendar fields and back, and checks them against a table written out
// by hand. The tests switch the process's time zone through a guard object, so the zone in force
// before comes back when a test ends, also when an ASSERT leaves it early. Weekdays count from
// Sunday as 0: 1970-01-01 was a Thursday, so its entry says 4.
struct Moment {
    int64_t time;
    USHORT year;
    UCHAR month, day, hours, minutes, seconds, weekday;
};

const Moment kMoments[] = {
    {0, 1970, 1, 1, 0, 0, 0, 4},
    {951782400, 2000, 2, 29, 0, 0, 0, 2},  // a leap day
    {1766584992, 2025, 12, 24, 14, 3, 12, 3},
    {1782907200, 2026, 7, 1, 12, 0, 0, 3},
    {4102444799, 2099, 12, 31, 23, 59, 59, 4},
};

// Under another time zone for the test's length.
class Zone {
  public:
    explicit Zone(const char* tz)
    {
        // The old value is copied before setenv, which may make the pointer from getenv invalid.
        const char* was = std::getenv("TZ");
        had_ = was != nullptr;
        if (had_) before_ = was;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone()
    {
        // An unset TZ means the system's zone and an empty one does not, so the two cases are
        // restored differently.
        if (had_)
            setenv("TZ", before_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    bool had_;
    std::string before_;
};

}  // namespace

TEST(DosDateTime, UtcFieldsOfEachMomentAndBackAgain)
{
    Zone zone("Europe/Berlin");  // UTC must not depend on it
    for (const Moment& m : kMoments) {
        SCOPED_TRACE(m.time);
        DATETIME dt;
        ASSERT_EQ(DosTimeToDateTime(m.time, DT_UTC, &dt), NO_ERROR);
        EXPECT_EQ(dt.year, m.year);
        EXPECT_EQ(dt.month, m.month);
        EXPECT_EQ(dt.day, m.day);
        EXPECT_EQ(dt.hours, m.hours);
        EXPECT_EQ(dt.minutes, m.minutes);
        EXPECT_EQ(dt.seconds, m.seconds);
        EXPECT_EQ(dt.weekday, m.weekday);
        EXPECT_EQ(dt.timezone, 0);
        // Starts at a value no moment has; with 0 the first entry would pass even if nothing were
        // stored.
        int64_t back = -1;
        ASSERT_EQ(DosDateTimeToTime(&dt, &back), NO_ERROR);
        EXPECT_EQ(back, m.time);
    }
}

TEST(DosDateTime, LocalFieldsFollowTheZoneAndItsSummerTime)
{
    Zone zone("Europe/Berlin");
    const struct {
        int64_t time;
        UCHAR day, hours;
        SHORT timezone;  // minutes west of UTC, as the fields carry it
    } cases[] = {
        {1766584992, 24, 15, -60},  // winter: UTC+1
        {1782907200, 1, 14, -120},  // summer: UTC+2
        {0, 1, 1, -60},
    };
    // UTC plus the negated timezone gives the local time: 14:03 with -60 is 15:03, and 12:00 with
    // -120 is 14:00.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        DATETIME dt;
        ASSERT_EQ(DosTimeToDateTime(c.time, DT_LOCAL, &dt), NO_ERROR);
        EXPECT_EQ(dt.day, c.day);
        EXPECT_EQ(dt.hours, c.hours);
        EXPECT_EQ(dt.timezone, c.timezone);
    }
}

TEST(DosDateTime, FieldsPastTheirRangeCarryOverAndNullsAreRefused)
{
    DATETIME jan32 = {0, 0, 0, 0, 32, 1, 2026, 0, 0};
    int64_t time = 0;
    ASSERT_EQ(DosDateTimeToTime(&jan32, &time), NO_ERROR);
    EXPECT_EQ(time, 1769904000);  // 2026-02-01 00:00:00 UTC
    EXPECT_EQ(DosDateTimeToTime(nullptr, &time), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosDateTimeToTime(&jan32, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosTimeToDateTime(0, DT_UTC, nullptr), ERROR_INVALID_PARAMETER);
    DATETIME dt;
    // 2^60 seconds are over 36 billion years, far past what the 16-bit year can hold.
    EXPECT_EQ(DosTimeToDateTime(INT64_C(1) << 60, DT_UTC, &dt), ERROR_INVALID_PARAMETER);
}
