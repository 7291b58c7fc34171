#pragma once
// sDate: a calendar date as the family stores it, day, month and year in this order. The zero
// date (all fields 0) stands for "no date".

#include <compare>
#include <cstdint>

struct sDate {
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint16_t year = 0;

    // What Today gives: the date itself or one of its variants.
    enum eToday {
        eTodayDate,        // today
        eFirstDayOfMonth,  // the 1st of the current month
        eLastDayOfMonth,   // the last day of the current month
        eFirstDayOfYear,   // 1 January of the current year
        eLastDayOfYear,    // 31 December of the current year
        eZeroDate,         // the zero date
    };

    // Today's date from the local clock, or the variant asked for.
    static sDate Today(eToday variant = eTodayDate);

    // February has 29 days when the year is divisible by 4 and not by 100, or by 400. A month
    // outside 1..12 has 0 days.
    static bool IsLeapYear(int year) noexcept {
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    }
    static int DaysInMonth(int month, int year) noexcept;

    bool IsZero() const noexcept { return day == 0 && month == 0 && year == 0; }
    // A real date: the year, read as a signed 16-bit number, is not 0 and lies in -9999..9999,
    // the month in 1..12 and the day between 1 and the month's number of days.
    bool IsValid() const noexcept;

    // Chronological order: year, then month, then day.
    friend constexpr bool operator==(const sDate&, const sDate&) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(const sDate& a, const sDate& b) noexcept {
        if (a.year != b.year) {
            return a.year <=> b.year;
        }
        if (a.month != b.month) {
            return a.month <=> b.month;
        }
        return a.day <=> b.day;
    }
};

static_assert(sizeof(sDate) == 4, "the record layout of the family's files");
