// The catalogue: its list, lookups, snapshots, sorted snapshots, change sets and applications.

#include <vector>

#include "catalogue/QelFoldersArray.h"
#include "folder/QelFolder.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace {

using Entry = QelFoldersArray::Entry;
using CSnapshot = QelFoldersArray::CSnapshot;

class CatalogueTest : public CatalogueFixture {
protected:
    Entry* Add(const char* path) {
        Entry* entry = m_catalogue.AddEntry(QelFolder(path));
        entry->Release();
        return entry;
    }
    static std::vector<Chaine> Paths(const CSnapshot& snapshot) {
        std::vector<Chaine> paths;
        for (unsigned i = 0; i < snapshot.Size(); ++i) {
            paths.emplace_back(snapshot[i]->Folder().GetIniPath());
        }
        return paths;
    }

    QelFoldersArray m_catalogue{Apps(true), true, ""};
};

TEST_F(CatalogueTest, AddEntryFindsAPathIgnoringCase) {
    Entry* a = Add("/d/Acme/Acme.qel");
    EXPECT_EQ(Add("/D/ACME/acme.QEL"), a);
    EXPECT_EQ(m_catalogue.Count(), 1);
    Add("/d/Beta/Beta.qel");
    EXPECT_EQ(Paths(m_catalogue.Items(0, "")), (std::vector<Chaine>{"/d/Acme/Acme.qel", "/d/Beta/Beta.qel"}));
}

TEST_F(CatalogueTest, ChangeSetsReportWhatChanged) {
    const QelFoldersArray::CChangeSet empty = m_catalogue.FirstChangeSet(0);
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(empty.ChangeTick(), 1u);

    Entry* a = Add("/d/A/A.qel");
    Entry* b = Add("/d/B/B.qel");
    Entry* c = Add("/d/C/C.qel");
    const QelFoldersArray::CChangeSet first = m_catalogue.FirstChangeSet(0);
    EXPECT_EQ(first.Size(), 3u);
    EXPECT_EQ(m_catalogue.ChangesFrom(first).Size(), 0u);

    b->SetRaisonSociale("Bravo", true);
    QelFoldersArray::CChangeSet changes = m_catalogue.ChangesFrom(first);
    ASSERT_EQ(changes.Size(), 1u);
    EXPECT_EQ(changes[0], b);
    EXPECT_EQ(changes.Filters(), 0u);
    EXPECT_EQ(m_catalogue.ChangesFrom(changes).Size(), 0u);

    // A move to the top is not a change; a new entry is.
    m_catalogue.MoveToTop(c);
    EXPECT_EQ(m_catalogue.Items(0, "")[0], c);
    EXPECT_EQ(m_catalogue.Items(0, "")[1], a);
    EXPECT_EQ(m_catalogue.ChangesFrom(changes).Size(), 0u);
    Entry* d = Add("/d/D/D.qel");
    changes = m_catalogue.ChangesFrom(changes);  // entries copied, tick kept
    ASSERT_EQ(changes.Size(), 1u);
    EXPECT_EQ(changes[0], d);
}

TEST_F(CatalogueTest, ChangeSetsKeepTheirFilters) {
    Entry* valid = Add("/d/V/V.qel");
    valid->Validate(Entry::ValidPath);
    Entry* invalid = Add("/d/I/I.qel");
    const QelFoldersArray::CChangeSet first = m_catalogue.FirstChangeSet(QelFoldersArray::FilterValidPath);
    EXPECT_EQ(Paths(first), std::vector<Chaine>{"/d/V/V.qel"});
    invalid->SetKey(5, true);
    EXPECT_EQ(m_catalogue.ChangesFrom(first).Size(), 0u);  // changed, but still not accepted
    valid->Invalidate();
    EXPECT_EQ(m_catalogue.ChangesFrom(first).Size(), 0u);  // no longer accepted: not reported
    invalid->Validate(Entry::ValidPath);
    const QelFoldersArray::CChangeSet changes = m_catalogue.ChangesFrom(first);
    EXPECT_EQ(Paths(changes), std::vector<Chaine>{"/d/I/I.qel"});
    EXPECT_EQ(changes.Filters(), QelFoldersArray::FilterValidPath);
}

TEST_F(CatalogueTest, SnapshotsHoldOneReferencePerEntry) {
    Add("/d/A/A.qel");
    Entry* b = Add("/d/B/B.qel");
    const unsigned long base = b->AddRef() - 1;
    b->Release();
    {
        const CSnapshot items = m_catalogue.Items(0, "");
        EXPECT_EQ(b->AddRef() - 1, base + 2);  // the snapshot's two entries
        b->Release();
        CSnapshot copy(items);
        CSnapshot assigned;
        assigned = copy;
        EXPECT_EQ(b->AddRef() - 1, base + 6);
        b->Release();
        assigned = m_catalogue.Get(Chaine("/d/b/b.qel"));
        EXPECT_EQ(b->AddRef() - 1, base + 5);
        b->Release();
    }
    EXPECT_EQ(b->AddRef() - 1, base);
    b->Release();
}

TEST_F(CatalogueTest, SortedSnapshotsOrderByNameThenPath) {
    Add("/C/B/B.qel")->SetRaisonSociale("beta", true);
    Add("/C/A2/A2.qel")->SetRaisonSociale("Alpha", true);
    Add("/C/A1/A1.qel")->SetRaisonSociale("alpha", true);
    Add("/C/E/E.qel")->SetRaisonSociale(Chaine::FromUtf8("Émile"), true);
    const QelFoldersArray::CSortedSnapshot sorted(m_catalogue.Items(0, ""));
    EXPECT_EQ(Paths(sorted),
              (std::vector<Chaine>{"/C/A1/A1.qel", "/C/A2/A2.qel", "/C/B/B.qel", "/C/E/E.qel"}));
    QelFoldersArray::CSortedSnapshot copy = sorted;
    copy = sorted;
    EXPECT_EQ(Paths(copy), Paths(sorted));
}

TEST_F(CatalogueTest, LookupsByPathKeyAndFiscalYear) {
    Entry* a = Add("/d/A/A.qel");
    a->SetKey(7, true);
    a->SetRecentExercice(2, true);
    Entry* b = Add("/d/B/B.qel");
    b->SetKey(7, true);
    EXPECT_EQ(m_catalogue.Get(std::uint64_t{7}).Size(), 2u);
    EXPECT_TRUE(m_catalogue.Exist(std::uint64_t{7}));
    EXPECT_FALSE(m_catalogue.Exist(std::uint64_t{8}));
    EXPECT_EQ(m_catalogue.Get(Chaine("/D/a/a.qel")).Size(), 1u);
    EXPECT_EQ(m_catalogue.Get(QelFolder("/d/A/A.qel")).Size(), 1u);
    EXPECT_EQ(m_catalogue.Get(Chaine("/d/A/A.qel"), 2), a);
    EXPECT_EQ(m_catalogue.Get(Chaine("/d/A/A.qel"), 3), nullptr);
    EXPECT_TRUE(m_catalogue.Exist(Chaine("/d/A/A.qel")));
    EXPECT_FALSE(m_catalogue.Exist(Chaine("/d/A/A.qel"), 3));
    EXPECT_FALSE(m_catalogue.Exist(Chaine("/d/Z/Z.qel")));

    QelFoldersArray noExercices(Apps(), false, "");
    Entry* n = noExercices.AddEntry(QelFolder("/d/A/A.qel"));
    n->SetRecentExercice(2, true);
    EXPECT_EQ(noExercices.Get(Chaine("/d/A/A.qel"), 3), n);
    n->Release();
}

TEST_F(CatalogueTest, ItemsFilterByApplication) {
    Add("/d/A/A.qel");
    Add("/d/B/B.abc");
    EXPECT_EQ(Paths(m_catalogue.Items(0, "beta")), std::vector<Chaine>{"/d/B/B.abc"});
    EXPECT_EQ(m_catalogue.Items(0, "Gamma").Size(), 0u);
}

TEST_F(CatalogueTest, ValidityAndReset) {
    EXPECT_TRUE(m_catalogue.IsValid());
    Add("/d/A/A.qel");
    EXPECT_FALSE(m_catalogue.IsValid());
    m_catalogue.Reset();
    EXPECT_EQ(m_catalogue.Count(), 0);
    EXPECT_TRUE(m_catalogue.IsValid());
}

TEST_F(CatalogueTest, SetMRUPutsTheFolderFirstAndReadsIt) {
    Add("/d/Other/Other.qel");
    const Chaine path = Build(FoldersDir(), "Acme");
    m_catalogue.SetMRU(QelFolder(path), 0);
    const CSnapshot items = m_catalogue.Items(0, "");
    ASSERT_EQ(items.Size(), 2u);
    EXPECT_EQ(Chaine(items[0]->Folder().GetIniPath()), path);
    EXPECT_TRUE(items[0]->IsInMRU());
    EXPECT_EQ(items[0]->RecentExercice(), 0);
    EXPECT_TRUE(items[0]->IsValid());
}

TEST_F(CatalogueTest, Applications) {
    const QelFoldersArray::CApplications apps = Apps(true);
    EXPECT_EQ(apps.Size(), 2u);
    EXPECT_EQ(apps[1].FileExtension(), "abc");  // given as ".abc"
    EXPECT_TRUE(apps.ExistFileExtension("QEL"));
    EXPECT_FALSE(apps.ExistFileExtension("zzz"));
    EXPECT_TRUE(apps.ExistApp("BETA"));
    EXPECT_EQ(apps.ShortName("ABC"), "Beta");
    EXPECT_EQ(apps.FileExtension("alpha"), "qel");
    EXPECT_EQ(apps.Description("Beta"), "Beta Gestion");
    EXPECT_EQ(apps.ShortName("zzz"), "");
    EXPECT_FALSE(QelFoldersArray::CApplications().ExistApp(""));
}

TEST_F(CatalogueTest, TheCatalogueReadsItsDictionaryVersion) {
    TestFolders::WriteDictionary(DicoDir(), "Alpha.dic", 502);
    EXPECT_EQ(QelFoldersArray(Apps(), true, "Alpha.dic").DicoVersion(), 502u);
    EXPECT_EQ(QelFoldersArray(Apps(), true, "Missing.dic").DicoVersion(), 0u);
}

}  // namespace
