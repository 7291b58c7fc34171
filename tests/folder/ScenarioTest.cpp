// The option scenario that a folder records, against the running application's option values.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "folder/QelFolder.h"
#include "outside/qeltools/QelAppOptions.h"
#include "outside/qeltools/QelAppOptionsValues.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace {

// An option whose folder value must be matched exactly.
class ExactOption : public QelAppOptions::Option {
public:
    ExactOption() : Option("Exact") {}
    bool Includes(std::int16_t a, std::int16_t b) const override { return a == b; }
};

class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        QelAppOptions& options = QelAppOptions::Default();
        options.Clear();
        options.Add("Compta");
        options.Add("Paie");
        options.Add(std::make_unique<ExactOption>());
        options.Add("Stock");

        TestFolders::FolderSpec spec;
        spec.directory = temp.Family("Acme");
        folder.Open(TestFolders::Build(spec));
    }
    void TearDown() override {
        QelAppOptions::Default().Clear();
        QelAppOptionsValues::Current().Clear();
    }

    const QelAppOptions::Option& Opt(const char* code) const { return *QelAppOptions::Default().Find(code); }
    QelAppOptionsValues Values(int compta, int paie, int exact, int stock) const {
        QelAppOptionsValues values;
        values.SetValue(Opt("Compta"), compta);
        values.SetValue(Opt("Paie"), paie);
        values.SetValue(Opt("Exact"), exact);
        values.SetValue(Opt("Stock"), stock);
        return values;
    }
    void Record(const char* scenario) {
        std::string text = temp.Read("Acme/Acme.qel");
        text += "[Scenario]\r\n";
        text += scenario;
        temp.Write("Acme/Acme.qel", text);
    }
    std::string ScenarioSection() const {
        const std::string text = temp.Read("Acme/Acme.qel");
        const auto at = text.find("[Scenario]");
        if (at == std::string::npos) {
            return "(none)";
        }
        const auto end = text.find('[', at + 1);
        return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    TempDir temp;
    QelFolder folder;
};

TEST_F(ScenarioTest, AcceptedWhenTheRunningValuesCoverTheFolders) {
    Record("Compta=5\r\nExact=2\r\n");
    struct Case {
        QelAppOptionsValues values;
        bool accepted;
        bool upgrading;
    };
    const Case cases[] = {
        {Values(5, 0, 2, 0), true, false}, {Values(4, 0, 2, 0), false, false},
        {Values(6, 0, 2, 0), true, true},  {Values(5, 1, 2, 0), true, true},
        {Values(5, 0, 3, 0), false, true},  // the option's own comparison decides
        {Values(9, 9, 1, 9), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folder.IsScenarioAccepted(&c.values), c.accepted);
        EXPECT_EQ(folder.IsScenarioUpgrading(&c.values), c.upgrading);
    }
    // Null values are the running application's.
    QelAppOptionsValues::Current() = Values(5, 0, 2, 0);
    EXPECT_TRUE(folder.IsScenarioAccepted());
    EXPECT_FALSE(folder.IsScenarioUpgrading());
}

TEST_F(ScenarioTest, GetTargetScenarioGivesTheRecordedValuesAsDefaults) {
    Record("Compta=5\r\nPaie=abc\r\nStock=70000\r\nUnknown=3\r\n");
    QelAppOptionsValues values;
    EXPECT_TRUE(folder.GetTargetScenario(values));
    EXPECT_EQ(values.Value(Opt("Compta")), 5);
    EXPECT_EQ(values.Value(Opt("Paie")), 0);
    EXPECT_EQ(values.Value(Opt("Exact")), 0);
    EXPECT_EQ(values.Value(Opt("Stock")), 70000);
    EXPECT_EQ(values.OptionValue(Opt("Stock")), static_cast<std::int16_t>(70000 & 0xFFFF));
}

TEST_F(ScenarioTest, SetTargetScenarioRecordsTheValuesWorthRecording) {
    Record("Old=1\r\n");
    const QelAppOptionsValues values = Values(3, 0, 0, 7);
    EXPECT_TRUE(folder.SetTargetScenario(&values));
    EXPECT_EQ(ScenarioSection(), "[Scenario]\r\nCompta=3\r\nStock=7\r\n");
}

TEST_F(ScenarioTest, NothingToRecordLeavesTheScenarioUnlessForced) {
    Record("Compta=4\r\n");
    const QelAppOptionsValues none = Values(0, 0, 0, 0);
    EXPECT_TRUE(folder.SetTargetScenario(&none, false));
    EXPECT_EQ(ScenarioSection(), "[Scenario]\r\nCompta=4\r\n");
    EXPECT_TRUE(folder.SetTargetScenario(&none, true));
    EXPECT_EQ(ScenarioSection(), "[Scenario]\r\n");
}

TEST_F(ScenarioTest, ADescriptorWithoutDemoKeyIsADemonstration) {
    temp.Write("Demo/Demo.qel", "[General]\r\nApplication=Alpha\r\n[Scenario]\r\nCompta=9\r\n");
    QelFolder demo(temp.Family("Demo/Demo.qel"));
    const QelAppOptionsValues values = Values(1, 0, 0, 0);
    EXPECT_TRUE(demo.IsScenarioAccepted(&values));
    EXPECT_FALSE(demo.IsScenarioUpgrading(&values));
    EXPECT_FALSE(demo.SetScenarioWarnDate());
    EXPECT_TRUE(demo.SetTargetScenario(&values));
    EXPECT_EQ(temp.Read("Demo/Demo.qel").find("Compta"), std::string::npos);
}

TEST_F(ScenarioTest, WarningDate) {
    EXPECT_TRUE(folder.SetScenarioWarnDate(sDate{7, 3, 2011}, sTime{0, 9, 5, 18}));
    EXPECT_NE(temp.Read("Acme/Acme.qel").find("WarningDate=07/03/2011 - 18:05:09\r\n"), std::string::npos);
    EXPECT_FALSE(QelFolder(temp.Family("Missing/Missing.qel")).SetScenarioWarnDate());
}

}  // namespace
