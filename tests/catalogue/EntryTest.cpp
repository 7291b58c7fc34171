// Catalogue entries: validity bits, change numbers, writers, reading from disk, filters.

#include <filesystem>
#include <functional>

#include "catalogue/QelFoldersArray.h"
#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "outside/qeltools/QelCancellableThread.h"
#include "platform/QelFile.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace {

using Entry = QelFoldersArray::Entry;
using TestFolders::ExerciceSpec;
using TestFolders::FolderSpec;

class EntryTest : public CatalogueFixture {
protected:
    // Builds a folder below the default folders directory and gives its entry.
    Entry* Folder(QelFoldersArray& catalogue, const Chaine& name, FolderSpec layout = {}) {
        const Chaine path = Build(FoldersDir(), name, std::move(layout));
        Entry* entry = catalogue.AddEntry(QelFolder(path));
        entry->Release();
        return entry;
    }
};

TEST_F(EntryTest, ANewEntryHasTheTitleOfItsDescriptorAndNoBit) {
    QelFoldersArray catalogue(Apps(), true, "");
    Entry* entry = catalogue.AddEntry(QelFolder("/data/Acme/Acme.qel"));
    EXPECT_EQ(entry->RaisonSociale(), "Acme");
    EXPECT_EQ(entry->RecentExercice(), -1);
    EXPECT_EQ(entry->ValidityMask(), 0u);
    EXPECT_FALSE(entry->IsValid());
    EXPECT_FALSE(entry->IsValidPath());
    EXPECT_EQ(entry->LastExercice(), 0);
    EXPECT_EQ(entry->AppShortName(), "Alpha");
    EXPECT_TRUE(entry->IsForApp("ALPHA"));
    entry->Release();
}

TEST_F(EntryTest, BitsThatTheCatalogueDoesNotUseAreNotRequired) {
    QelFoldersArray noExercices(Apps(), false, "Alpha.dic");
    Entry* a = noExercices.AddEntry(QelFolder("/d/A/A.qel"));
    EXPECT_TRUE(a->IsValid(Entry::ValidRecentExercice | Entry::ValidExerciceNames |
                           Entry::ValidExerciceDicoVersions));
    EXPECT_FALSE(a->IsValid(Entry::ValidKey));
    a->Release();

    QelFoldersArray noDico(Apps(), true, "");
    Entry* b = noDico.AddEntry(QelFolder("/d/B/B.qel"));
    b->Validate(Entry::ValidExerciceNames);
    EXPECT_TRUE(b->IsValid(Entry::ValidExerciceNames | Entry::ValidExerciceDicoVersions));
    EXPECT_TRUE(b->IsValid(Entry::ValidRecentExercice));  // while there is no recent fiscal year
    b->SetRecentExercice(3, false);
    EXPECT_FALSE(b->IsValid(Entry::ValidRecentExercice));
    b->Release();
}

TEST_F(EntryTest, OnlyStoredChangesTakeAChangeNumber) {
    QelFoldersArray catalogue(Apps(), true, "");
    Entry* entry = catalogue.AddEntry(QelFolder("/d/Acme/Acme.qel"));
    entry->Release();
    unsigned last = entry->ChangeNumber();
    // Each step: whether it must take a new number.
    const auto step = [&](bool changes, const char* what) {
        const unsigned now = entry->ChangeNumber();
        EXPECT_EQ(now != last, changes) << what;
        if (changes) {
            EXPECT_GT(now, last) << what;
        }
        last = now;
    };
    entry->SetRaisonSociale(" Acme SA\t", true);
    EXPECT_EQ(entry->RaisonSociale(), "Acme SA");
    EXPECT_TRUE(entry->IsValidRaisonSociale());
    step(true, "new name");
    entry->SetRaisonSociale("Acme SA", true);
    step(false, "same name, bit already set");
    entry->SetRaisonSociale("Acme SA  ", true);
    entry->SetRaisonSociale("Acme SA\t", false);
    EXPECT_EQ(entry->RaisonSociale(), "Acme SA");
    step(false, "the same name with trailing blanks");
    entry->SetIsDemo(true, false);
    step(true, "demo on");
    entry->SetIsDemo(false, true);
    EXPECT_TRUE(entry->IsDemo());  // never turned off
    EXPECT_TRUE(entry->IsValidIsDemo());
    step(true, "demo bit validated");
    entry->SetKey(42, false);
    step(true, "key");
    entry->SetKey(42, false);
    step(false, "same key");
    entry->SetNotFoundIfIsDemo(true);
    step(false, "not-found-if-demo takes no number");
    entry->SetIsInMRU(true);
    step(true, "recent list");
    entry->SetIsInMRU(false);
    EXPECT_TRUE(entry->IsInMRU());
    step(false, "recent list never left");
    entry->Invalidate(Entry::ValidKey);
    step(false, "clearing a clear bit");
    entry->Validate(Entry::ValidRaisonSociale);
    step(false, "setting a set bit");
    entry->Invalidate();
    step(true, "clearing every bit");
    EXPECT_EQ(entry->ValidityMask(), 0u);
    EXPECT_TRUE(entry->IsChangedAfter(last));
    EXPECT_FALSE(entry->IsChangedAfter(last + 1));
}

TEST_F(EntryTest, FiscalYearNames) {
    QelFoldersArray catalogue(Apps(), true, "");
    Entry* entry = catalogue.AddEntry(QelFolder("/d/Acme/Acme.qel"));
    entry->Release();
    EXPECT_EQ(entry->ExerciceName(3), "Exercice 3");
    EXPECT_EQ(entry->ExerciceName(-1), "");
    const unsigned before = entry->ChangeNumber();
    entry->SetExerciceName(2, "2010");
    EXPECT_EQ(entry->ExerciceName(2), "2010");
    EXPECT_GT(entry->ChangeNumber(), before);
    const unsigned after = entry->ChangeNumber();
    entry->SetExerciceName(2, "2010");
    EXPECT_EQ(entry->ChangeNumber(), after);
    EXPECT_EQ(entry->ValidityMask(), 0u);  // no bit changes
    entry->SetExerciceDicoVersion(2, 502);
    EXPECT_EQ(entry->ExerciceDicoVersion(2), 502u);
    EXPECT_EQ(entry->DicoVersionDesc(2), "5.02");
    EXPECT_EQ(entry->DicoVersionDesc(4), "");

    QelFoldersArray noExercices(Apps(), false, "");
    Entry* other = noExercices.AddEntry(QelFolder("/d/Acme/Acme.qel"));
    other->SetExerciceName(2, "2010");
    EXPECT_EQ(other->ExerciceName(2), "");
    EXPECT_EQ(other->ExerciceDicoVersion(2), 0u);
    other->Release();
}

TEST_F(EntryTest, ReferencesCountOnTheCatalogueAndNeverFree) {
    QelFoldersArray catalogue(Apps(), true, "");
    Entry* entry = catalogue.AddEntry(QelFolder("/d/Acme/Acme.qel"));  // one reference
    long result = 7;
    QelUnknown* same = entry->QueryInterface(QelInterfaceID{}, &result);
    EXPECT_EQ(same, static_cast<QelUnknown*>(entry));
    EXPECT_EQ(result, 7);  // not written
    EXPECT_EQ(entry->AddRef(), 3u);
    EXPECT_EQ(entry->Release(), 2u);
    EXPECT_EQ(entry->Release(), 1u);
    EXPECT_EQ(entry->Release(), 0u);
    EXPECT_EQ(entry->RaisonSociale(), "Acme");  // still there
    EXPECT_EQ(catalogue.Count(), 1);
}

TEST(QelUnknownTest, TheBaseFormKnowsNoInterface) {
    struct Counted : QelUnknown {
        unsigned long AddRef() override { return 1; }
        unsigned long Release() override { return 0; }
    } counted;
    long result = 0;
    EXPECT_EQ(counted.QueryInterface(QelInterfaceID{}, &result), nullptr);
    EXPECT_EQ(result, static_cast<long>(0x80004002u));
    EXPECT_EQ(counted.QueryInterface(QelInterfaceID{}, nullptr), nullptr);
}

TEST_F(EntryTest, UpdateFromDiskReadsEveryProperty) {
    TestFolders::WriteDictionary(DicoDir(), "Alpha.dic", 100);
    QelFoldersArray catalogue(Apps(), true, "Alpha.dic");
    ASSERT_EQ(catalogue.DicoVersion(), 100u);
    FolderSpec layout;
    layout.raisonSociale = Chaine::FromUtf8("Société Acme");
    layout.password = "secret";
    layout.key = 0x1234;
    layout.exercices = {{0, "2010"}, ExerciceSpec(2).WithDictionary("Alpha.dic", 101), {7}};
    Entry* entry = Folder(catalogue, "Acme", layout);
    entry->UpdateFromDisk(false);
    EXPECT_TRUE(entry->IsValid());
    EXPECT_EQ(entry->Exercices(), (PUniqueT<int>{0, 2, 7}));
    EXPECT_EQ(entry->RecentExercice(), 7);  // the last one, since there was none
    EXPECT_EQ(entry->ExerciceName(0), "2010");
    EXPECT_EQ(entry->RaisonSociale(), Chaine::FromUtf8("Société Acme"));
    EXPECT_TRUE(entry->HasPassword());
    EXPECT_EQ(entry->Key(), 0x1234u);
    EXPECT_FALSE(entry->IsDemo());
    EXPECT_TRUE(entry->IsDicoEqual(0));
    EXPECT_FALSE(entry->IsDicoCompatible(2));  // 101 is newer than the catalogue's 100
    EXPECT_TRUE(entry->IsLastDicoEqual());
    EXPECT_EQ(entry->RecentDicoVersionDesc(), "1.00");

    // Nothing changed on disk: a second pass takes no change number.
    const unsigned change = entry->ChangeNumber();
    entry->UpdateFromDisk(false);
    EXPECT_EQ(entry->ChangeNumber(), change);
}

// Open lists learn of a fiscal-year list that changed on disk through the entry's change number.
TEST_F(EntryTest, AFiscalYearListThatChangesTakesAChangeNumber) {
    TestFolders::WriteDictionary(DicoDir(), "Alpha.dic", 100);
    QelFoldersArray catalogue(Apps(), true, "Alpha.dic");
    FolderSpec layout;
    layout.exercices = {ExerciceSpec(0, "2010").WithDictionary("Alpha.dic", 100)};
    Entry* entry = Folder(catalogue, "Acme", layout);
    const Chaine descriptor = entry->Folder().GetIniPath();
    entry->UpdateFromDisk(false);
    ASSERT_EQ(entry->Exercices(), PUniqueT<int>{0});
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a fiscal year added",
         [&] {
             ASSERT_TRUE(TestFolders::AddExercice(descriptor, "Alpha",
                                                  ExerciceSpec(1, "2011").WithDictionary("Alpha.dic", 100)));
         }},
        {"a fiscal year renamed",
         [&] { ASSERT_NE(QelFolder(descriptor).SetExerciceName("Exercice 2010", 0), 0); }},
        {"a new dictionary version",
         [&] {
             TestFolders::WriteDictionary(QelPath::Join(QelPath::DirectoryPart(descriptor), "Alpha.1"),
                                          "Alpha.dic", 101);
         }},
    };
    for (const auto& c : cases) {
        const QelFoldersArray::CChangeSet before = catalogue.FirstChangeSet(0);
        entry->UpdateFromDisk(false);
        EXPECT_EQ(catalogue.ChangesFrom(before).Size(), 0u) << "nothing changed yet, before " << c.what;
        c.change();
        entry->UpdateFromDisk(false);
        const QelFoldersArray::CChangeSet after = catalogue.ChangesFrom(before);
        ASSERT_EQ(after.Size(), 1u) << c.what;
        EXPECT_EQ(after[0], entry);
    }
    EXPECT_EQ(entry->ExerciceName(0), "Exercice 2010");
    EXPECT_EQ(entry->ExerciceDicoVersion(1), 101u);
}

TEST_F(EntryTest, AFiscalYearWithoutReadableDictionaryIsLeftOut) {
    TestFolders::WriteDictionary(DicoDir(), "Alpha.dic", 100);
    QelFoldersArray catalogue(Apps(), true, "Alpha.dic");
    FolderSpec layout;
    // Fiscal year 2 counts (it has a dictionary) but not the one the catalogue compares.
    layout.exercices = {{0}, ExerciceSpec(2).WithDictionary("Other.dic"), {3}, {5}, {7}};
    Entry* entry = Folder(catalogue, "Acme", layout);
    // 3: a damaged dictionary; 5: one held exclusively elsewhere while the pass reads.
    m_temp.Write("folders/Acme/Alpha.3/Alpha.dic", "not a dictionary");
    QelFile held;
    ASSERT_TRUE(held.Open(Data("folders/Acme/Alpha.5/Alpha.dic"), QelFile::GenericRead, QelFile::ShareNone,
                          QelFile::Disposition::OpenExisting));
    entry->UpdateFromDisk(false);
    EXPECT_EQ(entry->Exercices(), (PUniqueT<int>{0, 7}));
    EXPECT_TRUE(entry->IsValid(Entry::ValidExerciceNames | Entry::ValidExerciceDicoVersions));
    held.Close();
    entry->UpdateFromDisk(false);
    EXPECT_EQ(entry->Exercices(), (PUniqueT<int>{0, 5, 7}));
}

TEST_F(EntryTest, FiscalYearsUpToTheScanLimit) {
    QelFoldersArray catalogue(Apps(), true, "");
    FolderSpec layout;
    layout.exercices = {{998}, {999}};
    Entry* entry = Folder(catalogue, "Late", layout);
    entry->UpdateFromDisk(false);
    EXPECT_EQ(entry->Exercices(), (PUniqueT<int>{998, 999}));

    // A fiscal year past the limit: not every one is found, the cached list stays.
    ASSERT_TRUE(TestFolders::AddExercice(Chaine(entry->Folder().GetIniPath()), "Alpha", ExerciceSpec(1000)));
    entry->UpdateFromDisk(false);
    EXPECT_EQ(entry->Exercices(), (PUniqueT<int>{998, 999}));
}

TEST_F(EntryTest, AFolderWithoutFiscalYearOrGoneLosesEveryBit) {
    QelFoldersArray catalogue(Apps(), true, "");
    FolderSpec none;
    none.exercices = {};
    Entry* empty = Folder(catalogue, "Empty", none);
    empty->Validate(Entry::ValidKey);
    EXPECT_FALSE(empty->CheckPath(false));
    EXPECT_EQ(empty->ValidityMask(), 0u);

    Entry* gone = Folder(catalogue, "Gone");
    gone->UpdateFromDisk(false);
    ASSERT_TRUE(gone->IsValid());
    std::filesystem::remove_all(m_temp.Path() / "folders" / "Gone" / "Alpha.0");
    gone->UpdateFromDisk(false);  // the path bit stands, the fiscal-year count is 0
    EXPECT_EQ(gone->ValidityMask(), 0u);
    EXPECT_FALSE(gone->CheckPath(true));
}

TEST_F(EntryTest, ADemonstrationFolderCanCountAsNotFound) {
    QelFoldersArray catalogue(Apps(), true, "");
    FolderSpec demo;
    demo.demo = true;
    Entry* demoEntry = Folder(catalogue, "Demo", demo);
    Entry* plain = Folder(catalogue, "Plain");
    for (Entry* entry : {demoEntry, plain}) {
        entry->SetNotFoundIfIsDemo(true);
        entry->UpdateFromDisk(false);
    }
    EXPECT_TRUE(demoEntry->IsDemo());
    EXPECT_FALSE(demoEntry->IsValidPath());
    EXPECT_FALSE(demoEntry->CheckPath(false));
    EXPECT_TRUE(plain->IsValidPath());
}

TEST_F(EntryTest, ACancelledThreadFailsTheCheck) {
    QelFoldersArray catalogue(Apps(), true, "");
    Entry* entry = Folder(catalogue, "Acme");
    entry->UpdateFromDisk(false);
    ASSERT_TRUE(entry->IsValid());
    QelCancellableThread cancel;
    DeclareCancellableThread(&cancel);
    cancel.Cancel();
    EXPECT_FALSE(entry->CheckPath(false));
    ExitCancellableThread();
    EXPECT_EQ(entry->ValidityMask(), 0u);
    EXPECT_EQ(entry->RaisonSociale(), "Acme");  // values stay
}

TEST_F(EntryTest, DemonstrationFoldersInTheDemonstrationDirectory) {
    QelFoldersArray catalogue(Apps(), true, "");
    FolderSpec demo;
    demo.demo = true;
    Entry* inDemoDir = catalogue.AddEntry(QelFolder(Build(DemoDir(), "Demo", demo)));
    Entry* elsewhere = Folder(catalogue, "Demo", demo);
    Entry* plainInDemoDir = catalogue.AddEntry(QelFolder(Build(DemoDir(), "Plain")));
    for (Entry* entry : {inDemoDir, elsewhere, plainInDemoDir}) {
        entry->UpdateFromDisk(false);
    }
    EXPECT_TRUE(inDemoDir->IsDemoInDemoFolder());
    EXPECT_FALSE(elsewhere->IsDemoInDemoFolder());
    EXPECT_FALSE(plainInDemoDir->IsDemoInDemoFolder());
    inDemoDir->Release();
    plainInDemoDir->Release();
}

TEST_F(EntryTest, Filters) {
    QelFoldersArray catalogue(Apps(true), true, "");
    // valid, not demo, recent, no password | demo with password, not valid | another application
    Entry* plain = catalogue.AddEntry(QelFolder("/d/P/P.qel"));
    plain->Validate(Entry::ValidPath);
    plain->SetIsInMRU(true);
    Entry* demo = catalogue.AddEntry(QelFolder("/d/D/D.qel"));
    demo->SetIsDemo(true, true);
    demo->SetHasPassword(true, true);
    Entry* beta = catalogue.AddEntry(QelFolder("/d/B/B.abc"));
    beta->Validate(Entry::ValidPath);
    struct Case {
        unsigned long filters;
        const char* shortName;
        bool plain, demo, beta;
    } cases[] = {
        {0, "", true, true, true},
        {0x0001, "", true, false, true},
        {0x0002, "", true, false, true},
        {0x0004, "", false, true, false},
        {0x0006, "", false, false, false},
        {0x0010, "", true, false, false},
        {0x0008, "", false, true, true},
        {0x2000, "", true, false, true},
        {0x4000, "", false, true, false},
        {0x0400, "", false, false, false},                  // no fiscal year listed
        {0x0020 | 0x0080 | 0x10000, "", true, true, true},  // ignored bits
        {0, "beta", false, false, true},
        {0x0001, "Alpha", true, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plain->IsAcceptedByFilter(c.filters, c.shortName), c.plain) << std::hex << c.filters;
        EXPECT_EQ(demo->IsAcceptedByFilter(c.filters, c.shortName), c.demo) << std::hex << c.filters;
        EXPECT_EQ(beta->IsAcceptedByFilter(c.filters, c.shortName), c.beta) << std::hex << c.filters;
    }
    for (Entry* entry : {plain, demo, beta}) {
        entry->Release();
    }
}

TEST_F(EntryTest, AnExtensionOfNoApplicationHasNoShortName) {
    QelFoldersArray catalogue(Apps(), true, "");
    Entry* entry = catalogue.AddEntry(QelFolder("/d/X/X.zzz"));
    EXPECT_EQ(entry->AppShortName(), "");
    EXPECT_FALSE(entry->IsAcceptedByFilter(0, "Alpha"));
    EXPECT_TRUE(entry->IsAcceptedByFilter(0, ""));
    entry->Release();
}

}  // namespace
