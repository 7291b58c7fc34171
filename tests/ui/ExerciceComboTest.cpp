// The fiscal-year combo boxes on folders built on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/QelPath.h"
#include "foundation/QelResources.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "platform/window/WindowStyle.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "ui/CExerciceCombo.h"
#include "ui/CExerciceComboEx.h"

namespace {

template <class Combo>
class ExerciceComboTest : public CatalogueFixture {
protected:
    ExerciceComboTest() {
        owner.Create(Style::kVisible, CRect{0, 0, 200, 100}, nullptr, 1);
        combo.Create(Style::kDropDownList, CRect{0, 0, 100, 100}, &owner, 10);
    }
    ~ExerciceComboTest() override { QelResources::SetLanguage(QelResources::kFrench); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < combo.GetCount(); ++i) {
            texts.push_back(combo.GetLBText(i).ToUtf8());
        }
        return texts;
    }
    std::vector<DWORD_PTR> Data() const {
        std::vector<DWORD_PTR> data;
        for (int i = 0; i < combo.GetCount(); ++i) {
            data.push_back(combo.GetItemData(i));
        }
        return data;
    }

    ScriptedPrompter user;
    ScopedHeadlessBackend backend{user};
    CWnd owner;
    Combo combo;
};

using Combos = ::testing::Types<CExerciceCombo, CExerciceComboEx>;
TYPED_TEST_SUITE(ExerciceComboTest, Combos);

TYPED_TEST(ExerciceComboTest, ListsTheFiscalYearsInIndexOrderAndSelectsTheLast) {
    TestFolders::FolderSpec spec;
    spec.exercices = {{0, "2010"}, {1, "2011"}, 3};
    const Chaine descriptor = this->Build(this->FoldersDir(), "Acme", spec);
    auto& box = this->combo;
    box.Fill(descriptor);
    EXPECT_EQ(this->Texts(), (std::vector<std::string>{"2010", "2011", "Exercice 3"}));
    EXPECT_EQ(this->Data(), (std::vector<DWORD_PTR>{0, 1, 3}));
    EXPECT_EQ(box.GetItemIcon(0), QelIcon::Resource(28009));
    EXPECT_EQ(box.GetExercice(), 3);
    EXPECT_TRUE(this->owner.Children().size() == 1);

    box.SetExercice(1);
    EXPECT_EQ(box.GetExercice(), 1);
    box.SetExercice(2);  // not a fiscal year of the folder
    EXPECT_EQ(box.GetCurSel(), -1);
    EXPECT_EQ(box.GetExercice(), -1);

    // A second fill replaces the list; the default name follows the language.
    QelResources::SetLanguage(QelResources::kGerman);
    box.Fill(descriptor);
    EXPECT_EQ(this->Texts(), (std::vector<std::string>{"2010", "2011", "Geschäftsjahr 3"}));
}

TYPED_TEST(ExerciceComboTest, NoFolderOrNoFiscalYearLeavesTheListEmpty) {
    auto& box = this->combo;
    TestFolders::FolderSpec spec;
    const Chaine descriptor = this->Build(this->FoldersDir(), "Acme", spec);
    box.Fill(descriptor);
    ASSERT_EQ(box.GetCount(), 1);

    for (const Chaine& path : {Chaine(), QelPath::Join(this->FoldersDir(), "Nobody\\Nobody.qel")}) {
        box.Fill(descriptor);
        box.Fill(path);
        EXPECT_EQ(box.GetCount(), 0) << path.c_str();
        EXPECT_EQ(box.GetExercice(), -1);
    }
    TestFolders::FolderSpec bare;
    bare.exercices = {TestFolders::ExerciceSpec(0).WithoutDictionary()};
    box.Fill(this->Build(this->FoldersDir(), "Bare", bare));
    EXPECT_EQ(box.GetCount(), 0);
}

}  // namespace
