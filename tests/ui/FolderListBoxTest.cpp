// The folder list boxes on a real catalogue: everything listed with filter 0, refills on change
// with the selection kept, and the ticks of the check-list box, by hand or not, remembered by
// folder identity across refills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "platform/window/CImageList.h"
#include "platform/window/WindowStyle.h"
#include "tests/ui/UiFixture.h"
#include "ui/QelFolderCheckListBox.h"
#include "ui/QelFolderListBox.h"

namespace {

template <class List>
std::vector<std::string> Texts(const List& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i) {
        texts.push_back(list.GetText(i).ToUtf8());
    }
    return texts;
}

std::vector<std::string> Ticked(const QelFolderCheckListBox& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list.GetCheck(i) == BST_CHECKED) {
            texts.push_back(list.GetText(i).ToUtf8());
        }
    }
    return texts;
}

using Texts_t = std::vector<std::string>;

class FolderListBoxTest : public UiFixture {
protected:
    FolderListBoxTest() {
        list.Create(0, CRect{0, 0, 150, 100}, &owner, 200);
        checks.Create(0, CRect{0, 0, 150, 100}, &owner, 201);
    }
    ~FolderListBoxTest() override {
        list.Exit();
        checks.Exit();
    }
    QelFolderListBox list;
    QelFolderCheckListBox checks;
};

TEST_F(FolderListBoxTest, ListsEveryEntryAndFollowsTheCatalogueKeepingTheSelection) {
    list.Fill();
    EXPECT_FALSE(list.IsWindowEnabled());
    const Chaine gone = Add("G", "Gone");
    RemoveFromDisk(gone);
    const Chaine beta = Add("B", "Beta");
    list.Fill();
    // No filter bit is required: the folder that is no longer on disk is listed too.
    EXPECT_EQ(Texts(list), (Texts_t{"Beta", "Gone"}));
    EXPECT_TRUE(list.IsWindowEnabled());
    EXPECT_TRUE(list.GetItemIcon(0).IsNull());

    list.SelectByKey(QelFolder(beta).GetQelKey());
    EXPECT_STREQ(list.GetSelectedPath(), beta.c_str());
    list.DeleteString(1);  // a mark that only a refill takes away
    Tick();
    EXPECT_EQ(list.GetCount(), 1);
    Add("A", "Alpha");
    Tick();
    EXPECT_EQ(Texts(list), (Texts_t{"Alpha", "Beta", "Gone"}));
    EXPECT_EQ(list.GetSelected(), EntryOf(beta));
    EXPECT_EQ(list.GetSelectedKey(), QelFolder(beta).GetQelKey());

    list.SelectByPath(QelPath::Join(FoldersDir(), "a"));
    EXPECT_EQ(list.GetCurSel(), 0);
    list.SelectByPath(Chaine());
    EXPECT_EQ(list.GetSelected(), nullptr);
    EXPECT_EQ(list.GetSelectedKey(), 0u);
    EXPECT_EQ(list.GetSelectedPath(), nullptr);

    list.SetKeyFilter(PUniqueT<std::uint64_t>{QelFolder(beta).GetQelKey()}, false, true);
    EXPECT_EQ(Texts(list), (Texts_t{"Beta"}));
    list.SetDynFoldersFilters(QelFoldersArray::FilterValidPath, true);
    list.SetKeyFilter({}, true, true);
    EXPECT_EQ(Texts(list), (Texts_t{"Alpha", "Beta"}));
}

TEST_F(FolderListBoxTest, TicksByPathSurviveRefillsAndReachFoldersListedLater) {
    const Chaine acme = Add("Acme", "Acme");
    const Chaine beta = Add("Beta", "Beta");
    checks.Fill();
    EXPECT_EQ(checks.GetImageList(), &CImageList::SystemSmall());
    EXPECT_EQ(checks.GetItemIcon(0), QelIcon::FileType(acme));

    // Another case than on disk, and a folder the catalogue does not know yet.
    const Chaine later = QelPath::Join(FoldersDir(), "Later\\Later.qel");
    QelFolderCheckListBox::Paths paths;
    paths.Add(Chaine(acme.c_str()).MakeUpper());
    paths.Add(later);
    checks.Select(paths);
    EXPECT_EQ(Ticked(checks), (Texts_t{"Acme"}));
    EXPECT_EQ(checks.GetSelectedPaths().GetSize(), 1);
    EXPECT_TRUE(checks.GetSelectedPaths().Contains(acme));

    // A tick by hand is reported and kept by the next refill, as is an untick; the selected
    // item stays selected while its folder is listed.
    checks.UserSetCheck(1, BST_CHECKED);
    EXPECT_EQ(checks.GetSelectedKeys(),
              (PUniqueT<std::uint64_t>{QelFolder(acme).GetQelKey(), QelFolder(beta).GetQelKey()}));
    checks.SetCurSel(1);
    Add("Later", "Later");
    Add("Aa", "Aardvark");
    Tick();
    EXPECT_EQ(Texts(checks), (Texts_t{"Aardvark", "Acme", "Beta", "Later"}));
    EXPECT_EQ(Ticked(checks), (Texts_t{"Acme", "Beta", "Later"}));
    EXPECT_EQ(checks.GetCurSel(), 2);
    checks.UserSetCheck(1, BST_UNCHECKED);
    Add("Ab", "Abacus");
    Tick();
    EXPECT_EQ(Ticked(checks), (Texts_t{"Beta", "Later"}));
    EXPECT_EQ(checks.GetCurSel(), 3);
    RemoveFromDisk(beta);
    checks.SetDynFoldersFilters(QelFoldersArray::FilterValidPath, true);
    EXPECT_EQ(checks.GetCurSel(), -1);
}

// A folder and its copy are two folders: ticking one ticks only it, whatever the spelling of
// its path, and the tick stays with it across refills.
TEST_F(FolderListBoxTest, TicksFollowTheFolderNotItsName) {
    const Chaine acme = Add("Acme", "Acme");
    Add("AcmeCopy", "Acme");  // the same company name
    checks.Fill();
    QelFolderCheckListBox::Paths paths;
    paths.Add(QelPath::Join(FoldersDir(), "x\\..\\Acme\\.\\Acme.qel"));
    checks.Select(paths);
    ASSERT_EQ(checks.GetSelectedPaths().GetSize(), 1);
    EXPECT_TRUE(checks.GetSelectedPaths().Contains(acme));
    Add("Zed", "Zed");
    Tick();
    ASSERT_EQ(checks.GetSelectedPaths().GetSize(), 1);
    EXPECT_TRUE(checks.GetSelectedPaths().Contains(acme));
}

TEST_F(FolderListBoxTest, TicksByKeyRememberHiddenFoldersAndGiveOneKeyPerFolderKey) {
    TestFolders::FolderSpec twin;
    twin.key = 0x1234;
    Add("Twin1", "Twin One", twin);
    Add("Twin2", "Twin Two", twin);
    const Chaine hidden = Add("Hidden", "Hidden");
    const std::uint64_t hiddenKey = QelFolder(hidden).GetQelKey();
    checks.SetKeyFilter(PUniqueT<std::uint64_t>{hiddenKey}, true, true);
    EXPECT_TRUE(checks.GetSelectedKeys().IsEmpty());

    checks.Select(PUniqueT<std::uint64_t>{0x1234, hiddenKey});
    EXPECT_EQ(Ticked(checks), (Texts_t{"Twin One", "Twin Two"}));
    EXPECT_EQ(checks.GetSelectedKeys(), PUniqueT<std::uint64_t>{0x1234});
    // The filter changes: the hidden folder comes with its tick.
    checks.SetKeyFilter({}, true, true);
    EXPECT_EQ(Ticked(checks), (Texts_t{"Hidden", "Twin One", "Twin Two"}));
}

}  // namespace
