#include <gtest/gtest.h>

#include "outside/qeltools/QelAppOptions.h"
#include "outside/qeltools/QelAppOptionsValues.h"

namespace {

// An option whose values are levels stored in tens, where only level 2 and above matter.
class LevelOption : public QelAppOptions::Option {
public:
    LevelOption() : Option("Level") {}
    std::int16_t ToValue(int stored) const override { return static_cast<std::int16_t>(stored / 10); }
    bool Includes(std::int16_t a, std::int16_t b) const override { return a == b; }
    bool IsRecorded(std::int16_t value) const override { return value >= 2; }
};

class AppOptionsTest : public ::testing::Test {
protected:
    void TearDown() override {
        QelAppOptions::Default().Clear();
        QelAppOptionsValues::Current().Clear();
    }
};

TEST_F(AppOptionsTest, TheHostFillsTheTableAtStart) {
    QelAppOptions& table = QelAppOptions::Default();
    EXPECT_EQ(table.OptionCount(), 0);
    EXPECT_EQ(table.FromPos(0), nullptr);

    EXPECT_TRUE(table.Add("Multi"));
    EXPECT_TRUE(table.Add(std::make_unique<LevelOption>()));
    EXPECT_TRUE(table.Add("Euro"));
    EXPECT_FALSE(table.Add("MULTI")) << "codes are unique ignoring case";
    EXPECT_FALSE(table.Add(""));
    EXPECT_FALSE(table.Add(std::unique_ptr<QelAppOptions::Option>()));

    ASSERT_EQ(table.OptionCount(), 3);
    EXPECT_EQ(table.FromPos(0)->Code(), Chaine("Multi"));
    EXPECT_EQ(table.FromPos(1)->Code(), Chaine("Level"));
    EXPECT_EQ(table.FromPos(2)->Code(), Chaine("Euro"));
    EXPECT_EQ(table.FromPos(3), nullptr);
    EXPECT_EQ(table.FromPos(-1), nullptr);
    EXPECT_EQ(table.Find("euro"), table.FromPos(2));
    EXPECT_EQ(&QelAppOptions::Default(), &table);
}

TEST_F(AppOptionsTest, DefaultOperationsCompareSixteenBitValues) {
    const QelAppOptions::Option option("Multi");
    const struct {
        int stored;
        std::int16_t value;
    } conversions[] = {{0, 0}, {5, 5}, {-3, -3}, {0x12345, 0x2345}, {0xFFFF, -1}, {32768, -32768}};
    for (const auto& c : conversions) {
        EXPECT_EQ(option.ToValue(c.stored), c.value) << c.stored;
    }
    EXPECT_TRUE(option.Includes(3, 2));
    EXPECT_TRUE(option.Includes(2, 2));
    EXPECT_FALSE(option.Includes(1, 2));
    EXPECT_TRUE(option.IsRecorded(1));
    EXPECT_TRUE(option.IsRecorded(-1));
    EXPECT_FALSE(option.IsRecorded(0));
}

TEST_F(AppOptionsTest, ValuesPreferTheSetValueThenTheDefault) {
    QelAppOptions& table = QelAppOptions::Default();
    table.Add("Multi");
    table.Add(std::make_unique<LevelOption>());
    const QelAppOptions::Option& multi = *table.FromPos(0);
    const QelAppOptions::Option& level = *table.FromPos(1);

    QelAppOptionsValues values;
    EXPECT_EQ(values.Value(multi), 0);
    EXPECT_FALSE(values.HasValuesToRecord());
    values.SetDefaultValueFor(multi, 4);
    EXPECT_EQ(values.Value(multi), 4);
    values.SetValue(multi, 7);
    values.SetDefaultValueFor(multi, 5);
    EXPECT_EQ(values.Value(multi), 7);
    EXPECT_TRUE(values.HasValuesToRecord());

    // Codes match ignoring case, so a table rebuilt with another case finds the same values.
    const QelAppOptions::Option upper("MULTI");
    EXPECT_EQ(values.Value(upper), 7);

    // The option's own rules decide the 16-bit value and whether it is worth recording.
    QelAppOptionsValues levels;
    levels.SetValue(level, 15);
    EXPECT_EQ(levels.OptionValue(level), 1);
    EXPECT_FALSE(levels.HasValuesToRecord());
    levels.SetValue(level, 25);
    EXPECT_TRUE(levels.HasValuesToRecord());

    QelAppOptionsValues copy = levels;
    levels.Clear();
    EXPECT_EQ(levels.Value(level), 0);
    EXPECT_EQ(copy.Value(level), 25);
    EXPECT_EQ(&QelAppOptionsValues::Current(), &QelAppOptionsValues::Current());
}

}  // namespace
