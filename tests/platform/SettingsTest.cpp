#include <gtest/gtest.h>

#include "outside/qeltools/QelRegKey.h"
#include "platform/QelSettings.h"
#include "tests/platform/RegistryFixture.h"

using Settings = RegistryFixture;

TEST_F(Settings, StoredValuesLiveUnderTheFamilyRootAndTheEnvironmentWins) {
    ::unsetenv("QEL_TEST_SETTING");
    EXPECT_EQ(QelSettings::Text("Directories\\Dictionaries", "QEL_TEST_SETTING", Chaine("fallback")),
              "fallback");
    ASSERT_TRUE(QelSettings::SetText("Directories\\Dictionaries", Chaine("/srv/dico")));
    EXPECT_EQ(QelRegKey("Settings\\Directories", HKEY_QEL_ROOT)["Dictionaries"].Get(Chaine(), true),
              "/srv/dico");
    EXPECT_EQ(QelSettings::Text("directories\\DICTIONARIES", "QEL_TEST_SETTING", Chaine()), "/srv/dico");

    ::setenv("QEL_TEST_SETTING", "/opt/dico/\xC3\xA9t\xC3\xA9", 1);  // UTF-8 in the environment
    EXPECT_EQ(QelSettings::Text("Directories\\Dictionaries", "QEL_TEST_SETTING", Chaine()),
              "/opt/dico/\xE9t\xE9");
    ::setenv("QEL_TEST_SETTING", "", 1);  // empty: not set
    EXPECT_EQ(QelSettings::Text("Directories\\Dictionaries", "QEL_TEST_SETTING", Chaine()), "/srv/dico");
    EXPECT_EQ(QelSettings::Text("Directories\\Dictionaries", nullptr, Chaine()), "/srv/dico");
    ::unsetenv("QEL_TEST_SETTING");
}

TEST_F(Settings, NumbersAndFlagsParseOrFallBack) {
    ::unsetenv("QEL_TEST_NUMBER");
    ::unsetenv("QEL_TEST_FLAG");
    EXPECT_EQ(QelSettings::Number("Language", "QEL_TEST_NUMBER", 1036), 1036);
    ASSERT_TRUE(QelSettings::SetNumber("Language", 2055));
    EXPECT_EQ(QelSettings::Number("Language", "QEL_TEST_NUMBER", 1036), 2055);
    ASSERT_TRUE(QelSettings::SetNumber("Big", 1LL << 40));
    EXPECT_EQ(QelSettings::Number("Big", nullptr, 0), 1LL << 40);

    struct Case {
        const char* env;
        long long number;
        int flag;  // -1: the fallback
    };
    const Case cases[] = {
        {"1036", 1036, -1}, {"0x10", 16, -1}, {"12abc", 2055, -1}, {"1", 1, 1},         {"0", 0, 0},
        {"TRUE", 2055, 1},  {"off", 2055, 0}, {"Yes", 2055, 1},    {"maybe", 2055, -1},
    };
    for (const Case& c : cases) {
        ::setenv("QEL_TEST_NUMBER", c.env, 1);
        ::setenv("QEL_TEST_FLAG", c.env, 1);
        EXPECT_EQ(QelSettings::Number("Language", "QEL_TEST_NUMBER", 2055), c.number) << c.env;
        EXPECT_EQ(QelSettings::Flag("Hosted", "QEL_TEST_FLAG", true), c.flag == -1 ? true : c.flag == 1)
            << c.env;
        EXPECT_EQ(QelSettings::Flag("Hosted", "QEL_TEST_FLAG", false), c.flag == -1 ? false : c.flag == 1)
            << c.env;
    }
    ::unsetenv("QEL_TEST_NUMBER");
    ::unsetenv("QEL_TEST_FLAG");
    EXPECT_FALSE(QelSettings::Flag("Hosted", "QEL_TEST_FLAG", false));
    ASSERT_TRUE(QelSettings::SetFlag("Hosted", true));
    EXPECT_TRUE(QelSettings::Flag("Hosted", "QEL_TEST_FLAG", false));
}
