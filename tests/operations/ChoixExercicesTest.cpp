// The fiscal-year choice dialog, headless.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "folder/QelFolder.h"
#include "foundation/QelResources.h"
#include "operations/CDlgChoixExercices.h"
#include "platform/window/CCheckListBox.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace {

struct Shown {
    std::string title;
    std::vector<std::string> names;
    std::vector<unsigned> numbers;
};

class ChoixExercicesTest : public ::testing::Test {
protected:
    ChoixExercicesTest() : m_backend(m_user) { QelResources::SetLanguage(QelResources::kFrench); }
    ~ChoixExercicesTest() override { QelResources::SetLanguage(0); }

    Chaine Build(const char* name, std::vector<TestFolders::ExerciceSpec> exercices) {
        TestFolders::FolderSpec spec;
        spec.directory = m_temp.Family(name);
        spec.raisonSociale = Chaine::FromUtf8("Acme Sàrl");
        spec.exercices = std::move(exercices);
        std::string error;
        const Chaine descriptor = TestFolders::Build(spec, &error);
        EXPECT_FALSE(descriptor.IsEmpty()) << error;
        return descriptor;
    }

    // Runs the dialog; the user looks at it, ticks the items at `tick` with `state`, presses
    // `button`.
    INT_PTR Run(CDlgChoixExercices& dlg, Shown& shown, std::vector<std::pair<int, int>> tick, int button) {
        m_user.ActInDialog([&shown, tick, button](CDialog& dialog) {
            auto& list = dynamic_cast<CCheckListBox&>(*dialog.GetDlgItem(CDlgChoixExercices::kIdcExercices));
            shown.title = dialog.GetWindowText().c_str();
            for (int i = 0; i < list.GetCount(); ++i) {
                shown.names.push_back(list.GetText(i).c_str());
                shown.numbers.push_back(static_cast<unsigned>(list.GetItemData(i)));
                EXPECT_EQ(list.GetCheck(i), 0);
            }
            for (const auto& [index, state] : tick) {
                list.UserSetCheck(index, state);
            }
            dialog.ClickButton(button);
        });
        return dlg.DoModal();
    }

    TempDir m_temp;
    ScriptedPrompter m_user;
    ScopedHeadlessBackend m_backend;
};

std::vector<unsigned> Selected(const CDlgChoixExercices& dlg) {
    return {dlg.m_SelectedExercices.begin(), dlg.m_SelectedExercices.end()};
}

TEST_F(ChoixExercicesTest, FiscalYearsWithGapsAreListedByNameWithTheirNumbers) {
    const QelFolder folder(Build("Acme", {{0, "Zeta 2010"}, {2, "Alpha 2012"}, {5, "Milieu 2015"}}));
    CDlgChoixExercices dlg(&folder, "Alpha");
    Shown shown;
    // The indeterminate state is not a choice.
    EXPECT_EQ(Run(dlg, shown, {{0, 1}, {1, 2}, {2, 1}}, IDOK), IDOK);
    EXPECT_EQ(shown.title, Chaine::FromUtf8("Acme Sàrl").c_str());  // the title as the window holds it
    EXPECT_EQ(shown.names, (std::vector<std::string>{"Alpha 2012", "Milieu 2015", "Zeta 2010"}));
    EXPECT_EQ(shown.numbers, (std::vector<unsigned>{2, 5, 0}));
    EXPECT_EQ(Selected(dlg), (std::vector<unsigned>{2, 0}));
}

TEST_F(ChoixExercicesTest, NothingTickedOrCancelledGivesAnEmptySelection) {
    const QelFolder folder(Build("Acme", {0, 1}));
    CDlgChoixExercices ok(&folder, "Alpha");
    Shown shown;
    EXPECT_EQ(Run(ok, shown, {}, IDOK), IDOK);
    EXPECT_EQ(shown.names, (std::vector<std::string>{"Exercice 0", "Exercice 1"}));
    EXPECT_TRUE(Selected(ok).empty());

    CDlgChoixExercices cancelled(&folder, "Alpha");
    Shown again;
    EXPECT_EQ(Run(cancelled, again, {{0, 1}}, IDCANCEL), IDCANCEL);
    EXPECT_TRUE(Selected(cancelled).empty());
}

TEST_F(ChoixExercicesTest, ListsOnlyTheFiscalYearsItCanFind) {
    struct Case {
        const char* name;
        std::vector<TestFolders::ExerciceSpec> exercices;
        const char* shortName;
        std::vector<unsigned> numbers;
    };
    const std::vector<Case> cases = {
        {"None", {}, "Alpha", {}},
        {"OtherApplication", {0, 1}, "Beta", {}},
        // Counted, but not under its plain number: the search ends at the scan limit.
        {"PaddedNumber", {0, TestFolders::ExerciceSpec(2).InDirectory("Alpha.002")}, "Alpha", {0}},
        {"HighNumbers", {998, 999}, "Alpha", {998, 999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QelFolder folder(Build(c.name, c.exercices));
        CDlgChoixExercices dlg(&folder, c.shortName);
        Shown shown;
        EXPECT_EQ(Run(dlg, shown, {}, IDOK), IDOK);
        EXPECT_EQ(shown.numbers, c.numbers);
        EXPECT_TRUE(Selected(dlg).empty());
    }
}

}  // namespace
