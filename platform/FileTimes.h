#pragma once
// File times as dates: days since 1899-12-30 00:00 local time, the fraction being
// the time of day.
#include <ctime>
#include <optional>
#include <string>

namespace platform {

class FileTimes {
public:
    static double ToDate(std::time_t utcSeconds); // to local-time date
    // Local-time date to UTC seconds (whole seconds). In the hour repeated when summer
    // time ends the earlier instant is taken. -1 for a date that is not finite or lies
    // outside the years 100 to 9999.
    static std::time_t FromDate(double date);
    static std::optional<double> Modified(const std::string& path);
    // Sets access and modification time (creation time has no POSIX analog).
    static bool SetAll(const std::string& path, double date);
    // The same on an open file.
    static bool SetAllOn(int fd, double date);
    static double Now();
};

} // namespace platform
