#include "foundation/sDate.h"

#include <ctime>

#include "foundation/sTime.h"

namespace {

std::tm LocalNow(long* microseconds = nullptr) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    if (microseconds != nullptr) {
        *microseconds = ts.tv_nsec / 1000;
    }
    return tm;
}

}  // namespace

int sDate::DaysInMonth(int month, int year) noexcept {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool sDate::IsValid() const noexcept {
    const int y = static_cast<std::int16_t>(year);
    return y != 0 && y >= -9999 && y <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(month, y);
}

sDate sDate::Today(eToday variant) {
    if (variant == eZeroDate) {
        return {};
    }
    const std::tm tm = LocalNow();
    sDate d{static_cast<std::uint8_t>(tm.tm_mday), static_cast<std::uint8_t>(tm.tm_mon + 1),
            static_cast<std::uint16_t>(tm.tm_year + 1900)};
    switch (variant) {
        case eFirstDayOfMonth:
            d.day = 1;
            break;
        case eLastDayOfMonth:
            d.day = static_cast<std::uint8_t>(DaysInMonth(d.month, d.year));
            break;
        case eFirstDayOfYear:
            d.day = 1;
            d.month = 1;
            break;
        case eLastDayOfYear:
            d.day = 31;
            d.month = 12;
            break;
        case eTodayDate:
        case eZeroDate:
            break;
    }
    return d;
}

sTime sTime::Now() {
    long us = 0;
    const std::tm tm = LocalNow(&us);
    return {static_cast<std::uint8_t>(us / 10000), static_cast<std::uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec),
            static_cast<std::uint8_t>(tm.tm_min), static_cast<std::uint8_t>(tm.tm_hour)};
}
