#pragma once
// A moment given in the machine's local time, as a ZIP entry or a report stamps it.

#include <ctime>

namespace lib_utils::test_help {

inline std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace lib_utils::test_help
