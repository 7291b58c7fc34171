#include <gtest/gtest.h>

#include "foundation/QelAppVariables.h"
#include "foundation/QelProcessSingleton.h"
#include "foundation/QelResources.h"

namespace {

TEST(QelAppVariables, NamesIgnoreCaseAndMissingOnesGiveTheDefault) {
    EXPECT_EQ(QelAppVariables::Get("Test.Missing", "default"), "default");
    EXPECT_FALSE(QelAppVariables::IsDefined("Test.Missing"));
    QelAppVariables::Set("Test.Var", "one");
    EXPECT_EQ(QelAppVariables::Get("TEST.VAR"), "one");
    QelAppVariables::Set("test.var", "two");
    EXPECT_EQ(QelAppVariables::Get("Test.Var"), "two");
    QelAppVariables::Remove("Test.VAR");
    EXPECT_FALSE(QelAppVariables::IsDefined("Test.Var"));
}

TEST(QelAppVariables, LiveInTheProcessRegistryForEveryModule) {
    QelAppVariables::Set("Test.Shared", "x");
    QelProcessSingleton slot("ProcessDico");
    EXPECT_GE(slot.GetRefCount(), 2u);  // this module's own handle and this one
    EXPECT_NE(slot.GetObject(), nullptr);
}

TEST(QelAppVariables, TheShortNameIsKeptOnceKnown) {
    QelAppVariables::Remove("App.ShortName");
    EXPECT_EQ(QelAppVariables::ShortName(), "");
    QelAppVariables::Set("App.ShortName", "Alpha");
    EXPECT_EQ(QelAppVariables::ShortName(), "Alpha");
    QelAppVariables::Set("App.ShortName", "Beta");
    EXPECT_EQ(QelAppVariables::ShortName(), "Alpha");
}

TEST(QelAppVariables, TheNameFallsBackToTheApplicationTitle) {
    QelAppVariables::Remove("App.Name");
    EXPECT_EQ(QelAppVariables::Name(), QelResources::String(57344));
    EXPECT_FALSE(QelAppVariables::Name().IsEmpty());
    QelAppVariables::Set("App.Name", "Alpha Comptabilit\xE9");
    EXPECT_EQ(QelAppVariables::Name(), "Alpha Comptabilit\xE9");
    QelAppVariables::Remove("App.Name");
}

}  // namespace
