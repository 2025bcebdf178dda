#include "FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>

namespace platform {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr long long kDateEpochDays = -25569; // 1899-12-30 counted from 1970-01-01
constexpr double kMaxDate = 2958466.0;       // 10000-01-01
constexpr double kMinDate = -657435.0;       // 0100-01-01

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool ValidDate(double date) {
    return std::isfinite(date) && date > kMinDate && date < kMaxDate;
}

// Seconds of a wall-clock time counted as if it were UTC.
long long WallSeconds(long long year, unsigned month, unsigned day, long long secondOfDay) {
    return DaysFromCivil(year, month, day) * 86400 + secondOfDay;
}

bool WallOf(std::time_t t, long long& wall, long& offset) {
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return false;
    wall = WallSeconds(static_cast<long long>(tm.tm_year) + 1900,
                       static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday),
                       tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
    offset = tm.tm_gmtoff;
    return true;
}

// A local wall-clock time to UTC seconds. In the repeated hour after a DST change the
// earlier instant is taken; a time that the change skips moves forward, as mktime does.
// Works from the zone offsets in force around that day, without mktime, which re-reads
// the zone file on every call and made extracting many files slow.
std::time_t LocalToUtc(long long year, unsigned month, unsigned day, int secondOfDay) {
    static const bool zoneRead = (tzset(), true);
    (void)zoneRead;
    const long long wall = WallSeconds(year, month, day, secondOfDay);
    long offsets[3] = {0, 0, 0};
    long long ignored = 0;
    const long long probes[3] = {wall - 86400, wall, wall + 86400};
    for (int i = 0; i < 3; ++i) {
        if (!WallOf(static_cast<std::time_t>(probes[i]), ignored, offsets[i]))
            return static_cast<std::time_t>(-1);
    }
    bool found = false;
    std::time_t best = 0;
    for (long offset : offsets) {
        const auto t = static_cast<std::time_t>(wall - offset);
        long long back = 0;
        long actual = 0;
        if (WallOf(t, back, actual) && back == wall && (!found || t < best)) {
            best = t;
            found = true;
        }
    }
    if (found)
        return best;
    // Skipped by a change: read with the offset from before it, which lands after the gap.
    return static_cast<std::time_t>(wall - offsets[0]);
}

} // namespace

double FileTimes::ToDate(std::time_t utcSeconds) {
    std::tm tm{};
    if (!localtime_r(&utcSeconds, &tm))
        return 0.0;
    const long long days =
        DaysFromCivil(static_cast<long long>(tm.tm_year) + 1900,
                      static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)) -
        kDateEpochDays;
    const double fraction = (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / kSecondsPerDay;
    // Before 1899-12-30 the day counts down while the time of day still counts up.
    return days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
}

std::time_t FileTimes::FromDate(double date) {
    if (!ValidDate(date))
        return static_cast<std::time_t>(-1);
    double whole = std::trunc(date);
    long long days = static_cast<long long>(whole);
    long long seconds = std::llround(std::fabs(date - whole) * kSecondsPerDay);
    if (seconds >= 86400) { // rounded up to midnight: the next day's start
        seconds -= 86400;
        days += 1;
    }
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days + kDateEpochDays, year, month, day);
    return LocalToUtc(year, month, day, static_cast<int>(seconds));
}

std::optional<double> FileTimes::Modified(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return ToDate(st.st_mtime);
}

bool FileTimes::SetAll(const std::string& path, double date) {
    if (path.empty() || !ValidDate(date))
        return false;
    const std::time_t t = FromDate(date);
    struct timespec times[2]{};
    times[0].tv_sec = t;
    times[1].tv_sec = t;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool FileTimes::SetAllOn(int fd, double date) {
    if (fd < 0 || !ValidDate(date))
        return false;
    const std::time_t t = FromDate(date);
    struct timespec times[2]{};
    times[0].tv_sec = t;
    times[1].tv_sec = t;
    return ::futimens(fd, times) == 0;
}

double FileTimes::Now() {
    return ToDate(std::time(nullptr));
}

} // namespace platform
