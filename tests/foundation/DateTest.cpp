#include <gtest/gtest.h>

#include <ctime>

#include "foundation/sDate.h"
#include "foundation/sTime.h"

namespace {

TEST(sDate, DaysInMonth) {
    struct Case {
        int month;
        int year;
        int days;
    };
    for (const Case& c :
         {Case{1, 2023, 31}, Case{2, 2023, 28}, Case{2, 2024, 29}, Case{2, 1900, 28}, Case{2, 2000, 29},
          Case{4, 2023, 30}, Case{12, 2023, 31}, Case{0, 2023, 0}, Case{13, 2023, 0}}) {
        EXPECT_EQ(sDate::DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
    }
}

TEST(sDate, TodayAndItsVariantsFollowTheLocalClock) {
    // Read the clock around the call so that a change of day in between cannot fail the test.
    const auto local = [] {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&t, &tm);
        return sDate{static_cast<std::uint8_t>(tm.tm_mday), static_cast<std::uint8_t>(tm.tm_mon + 1),
                     static_cast<std::uint16_t>(tm.tm_year + 1900)};
    };
    const sDate before = local();
    const sDate today = sDate::Today();
    const sDate after = local();
    ASSERT_TRUE(today == before || today == after);

    const sDate first = sDate::Today(sDate::eFirstDayOfMonth);
    const sDate last = sDate::Today(sDate::eLastDayOfMonth);
    const sDate jan1 = sDate::Today(sDate::eFirstDayOfYear);
    const sDate dec31 = sDate::Today(sDate::eLastDayOfYear);
    if (sDate::Today() == today) {  // still the same day
        EXPECT_EQ(first, (sDate{1, today.month, today.year}));
        EXPECT_EQ(last.day, sDate::DaysInMonth(today.month, today.year));
        EXPECT_EQ(jan1, (sDate{1, 1, today.year}));
        EXPECT_EQ(dec31, (sDate{31, 12, today.year}));
    }
    EXPECT_TRUE(sDate::Today(sDate::eZeroDate).IsZero());
    EXPECT_FALSE(today.IsZero());
    EXPECT_TRUE(today.IsValid());
}

TEST(sDate, OrdersByYearThenMonthThenDay) {
    EXPECT_LT((sDate{31, 12, 2010}), (sDate{1, 1, 2011}));
    EXPECT_LT((sDate{31, 1, 2011}), (sDate{1, 2, 2011}));
    EXPECT_LT((sDate{1, 2, 2011}), (sDate{2, 2, 2011}));
    EXPECT_EQ((sDate{7, 3, 2011}), (sDate{7, 3, 2011}));
    EXPECT_LT(sDate{}, (sDate{1, 1, 1}));
}

TEST(sDate, Validity) {
    struct Case {
        sDate date;
        bool valid;
    };
    for (const Case& c : {Case{{29, 2, 2024}, true}, Case{{29, 2, 2023}, false}, Case{{0, 3, 2011}, false},
                          Case{{31, 4, 2011}, false}, Case{{1, 13, 2011}, false}, Case{{1, 1, 0}, false},
                          Case{{1, 1, 9999}, true}, Case{{1, 1, 10000}, false},
                          Case{{1, 1, static_cast<std::uint16_t>(-9999)}, true}, Case{{}, false}}) {
        EXPECT_EQ(c.date.IsValid(), c.valid)
            << int{c.date.day} << "/" << int{c.date.month} << "/" << c.date.year;
    }
}

TEST(sTime, NowIsATimeOfDay) {
    const sTime now = sTime::Now();
    EXPECT_LT(now.hour, 24);
    EXPECT_LT(now.minute, 60);
    EXPECT_LT(now.second, 60);
    EXPECT_LT(now.hundredths, 100);
    EXPECT_LT((sTime{99, 59, 59, 17}), (sTime{0, 0, 0, 18}));
    EXPECT_TRUE(sTime{}.IsZero());
}

}  // namespace
