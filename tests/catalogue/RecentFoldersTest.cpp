// The recent-folders list in the registry, and the discovery of folders on disk.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "catalogue/QelFoldersBrowser.h"
#include "catalogue/QelFoldersMRU.h"
#include "folder/QelFolder.h"
#include "outside/qeltools/QelCancellableThread.h"
#include "outside/qeltools/QelRegKey.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace {

using Entry = QelFoldersArray::Entry;

class RecentFoldersTest : public CatalogueFixture {
protected:
    static QelRegKey Key() { return QelRegKey("FoldersMRU\\Alpha", HKEY_QEL_ROOT); }
    static QelRegKey Sub(const char* rank) { return QelRegKey(rank, Key()); }
    static std::vector<Chaine> Paths(const QelFoldersArray& catalogue) {
        std::vector<Chaine> paths;
        const QelFoldersArray::CSnapshot items = catalogue.Items(0, "");
        for (unsigned i = 0; i < items.Size(); ++i) {
            paths.emplace_back(items[i]->Folder().GetIniPath());
        }
        return paths;
    }
};

TEST_F(RecentFoldersTest, LoadFollowsTheRanksAndSkipsSubKeysWithoutPath) {
    Sub("00002")["Path"].SetExpandSZ("/d/C/C.qel");
    Sub("00000")["Path"].SetExpandSZ("/d/A/A.qel");
    Sub("00000")["Exercice"].Set(3);
    Sub("00000")["Demo"].SetBool(true);
    Sub("00000")["QelKey"].SetQWord(0x1122334455667788u);
    Sub("00000")["Name"].Set("Acme SA");
    Sub("00000")["ExerciceName"].Set("2011");
    Sub("00001")["Name"].Set("no path");
    setenv("QEL_TEST_DATA", "/data/here", 1);
    Sub("00003")["Path"].SetExpandSZ("%QEL_TEST_DATA%/D/D.qel");

    QelFoldersArray catalogue(Apps(), true, "");
    catalogue.AddEntry(QelFolder("/d/Old/Old.qel"))->Release();
    QelFoldersMRU("Alpha").Load(catalogue, true);
    unsetenv("QEL_TEST_DATA");
    EXPECT_EQ(Paths(catalogue), (std::vector<Chaine>{"/d/A/A.qel", "/d/C/C.qel", "/data/here/D/D.qel"}));

    const Entry* a = catalogue.Items(0, "")[0];
    EXPECT_EQ(a->RecentExercice(), 3);
    EXPECT_TRUE(a->IsDemo());
    EXPECT_EQ(a->Key(), 0x1122334455667788u);
    EXPECT_EQ(a->RaisonSociale(), "Acme SA");
    EXPECT_EQ(a->ExerciceName(3), "2011");
    EXPECT_TRUE(a->IsInMRU());
    EXPECT_EQ(a->ValidityMask(), 0u);  // nothing confirmed yet
    const Entry* c = catalogue.Items(0, "")[1];
    EXPECT_EQ(c->RaisonSociale(), "C");
    EXPECT_EQ(c->RecentExercice(), -1);
}

TEST_F(RecentFoldersTest, SaveWritesTheValidRecentEntriesOfTheApplication) {
    QelFoldersArray catalogue(Apps(true), true, "");
    const Chaine first = Build(FoldersDir(), "First");
    const Chaine third = Build(FoldersDir(), "Third");
    TestFolders::FolderSpec beta;
    beta.application = "Beta";
    beta.extension = "abc";
    const Chaine other = Build(FoldersDir(), "Other", beta);
    catalogue.SetMRU(QelFolder(other), 0);
    catalogue.SetMRU(QelFolder(third), -1);
    catalogue.SetMRU(QelFolder("/d/Gone/Gone.qel"), 1);  // its path is not valid
    catalogue.SetMRU(QelFolder(first), 0);
    Entry* notRecent = catalogue.AddEntry(QelFolder(Build(FoldersDir(), "NotRecent")));
    notRecent->UpdateFromDisk(false);
    notRecent->Release();

    // Third's recent fiscal year came from disk (its last one); Gone's path is not valid and
    // Other belongs to Beta.
    QelFoldersMRU("Alpha").Save(catalogue);
    std::vector<Chaine> ranks = Key().SubKeys();
    std::sort(ranks.begin(), ranks.end());
    EXPECT_EQ(ranks, (std::vector<Chaine>{"00000", "00001"}));
    EXPECT_EQ(Sub("00000")["Path"].Get("", true), first);
    EXPECT_EQ(Sub("00000")["Path"].GetType(), QelRegistryDatabase::Type::ExpandableText);
    EXPECT_EQ(Sub("00000")["Exercice"].Get(-1), 0);
    EXPECT_EQ(Sub("00000")["Name"].Get("", true), "Acme");
    EXPECT_EQ(Sub("00000")["ExerciceName"].Get("", true), "Exercice 0");
    EXPECT_FALSE(Sub("00000")["Demo"].GetBool(true));
    EXPECT_NE(Sub("00000")["QelKey"].GetQWord(0), 0u);
    EXPECT_EQ(Sub("00001")["Path"].Get("", true), third);

    // What was never confirmed from disk is not written.
    QelFoldersArray unread(Apps(), true, "");
    Entry* entry = unread.AddEntry(QelFolder(first));
    entry->CheckPath(false);
    entry->SetIsInMRU(true);
    entry->SetRaisonSociale("Unconfirmed", false);
    entry->Release();
    QelFoldersMRU("Alpha").Save(unread);
    EXPECT_EQ(Key().SubKeys(), std::vector<Chaine>{"00000"});
    const std::vector<Chaine> values = Sub("00000").ValueNames();
    EXPECT_EQ(values, std::vector<Chaine>{"Path"});

    // An empty catalogue leaves no sub-key; the round trip gives the saved order back.
    QelFoldersMRU("Alpha").Save(QelFoldersArray(Apps(), true, ""));
    EXPECT_TRUE(Key().SubKeys().empty());
    QelFoldersMRU("Alpha").Save(catalogue);
    QelFoldersArray loaded(Apps(true), true, "");
    QelFoldersMRU("Alpha").Load(loaded, true);
    EXPECT_EQ(Paths(loaded), (std::vector<Chaine>{first, third}));
    EXPECT_EQ(loaded.Items(0, "")[1]->RecentExercice(), 0);
}

TEST_F(RecentFoldersTest, AListSavedBeforeAnyCheckKeepsTheFoldersThatAreThere) {
    const Chaine there = Build(FoldersDir(), "There");
    Sub("00000")["Path"].SetExpandSZ("/d/Gone/Gone.qel");
    Sub("00001")["Path"].SetExpandSZ(there);
    Sub("00001")["Name"].Set("Saved name");
    QelFoldersArray catalogue(Apps(), true, "");
    QelFoldersMRU("Alpha").Load(catalogue, true);
    QelFoldersMRU("Alpha").Save(catalogue);  // no pass has read the disk
    EXPECT_EQ(Key().SubKeys(), std::vector<Chaine>{"00000"});
    EXPECT_EQ(Sub("00000")["Path"].Get("", true), there);
}

class BrowserTest : public CatalogueFixture {};

TEST_F(BrowserTest, DiscoverFindsDescriptorsBelowTheRoots) {
    TestFolders::FolderSpec demo;
    demo.demo = true;
    const Chaine demoInDemoDir = Build(DemoDir(), "Demo1", demo);
    const Chaine demoElsewhere = Build(FoldersDir(), "Demo2", demo);
    const Chaine plain = Build(FoldersDir(), "Plain");
    TestFolders::FolderSpec beta;
    beta.application = "Beta";
    beta.extension = "abc";
    const Chaine betaFolder = Build(FoldersDir(), "Other", beta);
    const Chaine deep = Build(Data("folders/sub/deeper"), "Deep");  // two levels down: not found

    QelFoldersArray catalogue(Apps(true), true, "");
    QelFoldersBrowser browser;
    EXPECT_EQ(browser.Root(1), DemoDir());
    EXPECT_EQ(browser.Root(3), "");
    EXPECT_TRUE(browser.Discover(catalogue));
    EXPECT_EQ(catalogue.Count(), 4);
    EXPECT_TRUE(catalogue.Exist(betaFolder));
    EXPECT_FALSE(catalogue.Exist(deep));
    EXPECT_TRUE(browser.Discover(catalogue));  // nothing twice
    EXPECT_EQ(catalogue.Count(), 4);

    const QelFoldersArray::CSnapshot items = catalogue.Items(0, "");
    for (unsigned i = 0; i < items.Size(); ++i) {
        items[i]->UpdateFromDisk(false);
    }
    const QelFoldersArray::CSnapshot shown = catalogue.Items(QelFoldersArray::FilterValidPath, "");
    std::vector<Chaine> paths;
    for (unsigned i = 0; i < shown.Size(); ++i) {
        paths.emplace_back(shown[i]->Folder().GetIniPath());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<Chaine> expected{demoInDemoDir, plain, betaFolder};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);  // the demonstration folder outside root 1 is hidden
    EXPECT_FALSE(catalogue.Get(demoElsewhere)[0]->IsValidPath());
}

TEST_F(BrowserTest, ARootEqualToTheDemonstrationRootSetsNoFlag) {
    TestFolders::FolderSpec demo;
    demo.demo = true;
    const Chaine path = Build(DemoDir(), "Demo", demo);
    setenv("QEL_FOLDERS_DIR", DemoDir().MakeUpper().ToUtf8().c_str(), 1);
    QelFoldersArray catalogue(Apps(), true, "");
    QelFoldersBrowser browser;
    EXPECT_TRUE(browser.Discover(catalogue));
    ASSERT_EQ(catalogue.Count(), 1);
    Entry* entry = catalogue.Items(0, "")[0];
    entry->UpdateFromDisk(false);
    EXPECT_TRUE(entry->IsValidPath());
}

TEST_F(BrowserTest, EmptyRootsAndCancellation) {
    Build(FoldersDir(), "Plain");
    QelFoldersArray catalogue(Apps(), true, "");
    QelFoldersBrowser browser;
    EXPECT_TRUE(browser.Scan(catalogue, "", true));
    EXPECT_EQ(catalogue.Count(), 0);
    QelFoldersArray none(QelFoldersArray::CApplications(), true, "");
    EXPECT_TRUE(browser.Scan(none, FoldersDir(), false));  // no application: nothing to look for
    EXPECT_EQ(none.Count(), 0);

    QelCancellableThread cancel;
    DeclareCancellableThread(&cancel);
    cancel.Cancel();
    EXPECT_FALSE(browser.Scan(catalogue, "", false));
    EXPECT_FALSE(browser.Discover(catalogue));
    ExitCancellableThread();
    EXPECT_EQ(catalogue.Count(), 0);
}

}  // namespace
