#pragma once
// sTime: a time of day as the family stores it, hundredths of a second, second, minute and
// hour in this order.

#include <compare>
#include <cstdint>

struct sTime {
    std::uint8_t hundredths = 0;
    std::uint8_t second = 0;
    std::uint8_t minute = 0;
    std::uint8_t hour = 0;

    // The current time from the local clock.
    static sTime Now();

    bool IsZero() const noexcept { return hundredths == 0 && second == 0 && minute == 0 && hour == 0; }

    // Chronological order: hour, minute, second, hundredths.
    friend constexpr bool operator==(const sTime&, const sTime&) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(const sTime& a, const sTime& b) noexcept {
        if (a.hour != b.hour) {
            return a.hour <=> b.hour;
        }
        if (a.minute != b.minute) {
            return a.minute <=> b.minute;
        }
        if (a.second != b.second) {
            return a.second <=> b.second;
        }
        return a.hundredths <=> b.hundredths;
    }
};

static_assert(sizeof(sTime) == 4, "the record layout of the family's files");
