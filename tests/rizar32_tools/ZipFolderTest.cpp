/*
 * Backs up one fiscal year of a folder to a zip file and restores it, checking both the result and
 * what is left on disk after a failure. SetUp builds a small folder and a fully filled
 * QelZipFolder; each test changes one thing, runs Zip, and reads the archive back with libzip
 * instead of the code under test. Failures inside the file system are provoked through
 * QelFileFault, whose hook stays set until it is cleared, so tests clear it before going on. In
 * each failure case, an earlier archive or folder must stay as it was.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "outside/rizar32/QelUnzipFolder.h"
#include "outside/rizar32/QelZipFolder.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelFileFault.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The entries of a zip file and their contents (directories with empty contents).
std::map<std::string, std::string> ReadZip(const fs::path& path) {
    std::map<std::string, std::string> entries;
    int error = 0;
    // ZIP_CHECKCONS adds stricter consistency checks on opening, so a damaged archive fails here
    // and not in a later comparison.
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (zip == nullptr) {
        // The failure is recorded and an empty map returned, since ASSERT macros cannot be used in
        // a function that returns a value. Callers check for an entry with count before relying on
        // it where its absence is likely.
        ADD_FAILURE() << "cannot open " << path << ": " << error;
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
        // Directory entries have size 0 and so end up with empty contents.
        std::string data(static_cast<std::size_t>(st.size), '\0');
        if (zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0)) {
            zip_fread(file, data.data(), data.size());
            zip_fclose(file);
        }
        entries[st.name] = data;
    }
    zip_close(zip);
    return entries;
}

// Holds a folder of two fiscal years and a zipper set for year 3. The short name and the year
// together name the directory to store: "Alpha" and 3 give "Alpha.3".
class ZipFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("Acme/Acme.qel", "[General]\r\nApplication=Alpha\r\n");
        m_dir.Write("Acme/Infos.btr", std::string(1536, 'I'));
        m_dir.Write("Acme/Alpha.3/Compta.dat", "ledger");
        // Names on disk are UTF-8, where "é" is the two bytes C3 A9, while the company name below
        // uses the single byte E9.
        m_dir.Write("Acme/Alpha.3/Sub/Notes \xC3\xA9t\xC3\xA9.txt", "summer");
        fs::create_directories(m_dir.Path() / "Acme/Alpha.3/Empty");
        // This and Other.dat are decoys: neither may appear in the archive.
        m_dir.Write("Acme/Alpha.2/Old.dat", "not this year");
        m_dir.Write("Acme/Other.dat", "not in the backup");

        m_zip.SetRaisSoc("Soci\xE9t\xE9 ACME\r\nSA");
        m_zip.SetMainFile(m_dir.Family("Acme/Acme.qel"));
        m_zip.SetShortName("Alpha");
        m_zip.m_exercice = 3;
        m_zip.m_demo = false;
        m_zip.m_qelKey = 0x00112233DEADBEEFull;
    }

    TempDir m_dir;
    QelZipFolder m_zip;
};

// Check reports the first item missing in a fixed order. Clear empties them all, and the answer is
// then the company name.
TEST_F(ZipFolderTest, CheckNamesTheFirstMissingItem) {
    EXPECT_EQ(m_zip.Check(), QelZipFolder::kOk);
    struct Case {
        void (*spoil)(QelZipFolder&);
        int code;
    };
    const Case cases[] = {
        {[](QelZipFolder& z) { z.SetRaisSoc(""); }, QelZipFolder::kNoCompanyName},
        {[](QelZipFolder& z) { z.SetMainFile(nullptr); }, QelZipFolder::kNoMainFile},
        {[](QelZipFolder& z) { z.SetShortName(""); }, QelZipFolder::kNoShortName},
        {[](QelZipFolder& z) { z.m_qelKey = 0; }, QelZipFolder::kNoFolderKey},
        {[](QelZipFolder& z) { z.m_exercice = -1; }, QelZipFolder::kNoExercice},
        {[](QelZipFolder& z) { z.Clear(); }, QelZipFolder::kNoCompanyName},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one spoiled item from hiding the next.
        QelZipFolder zip = m_zip;
        c.spoil(zip);
        EXPECT_EQ(zip.Check(), c.code);
        // Zip makes the same check first and returns its code before it touches the disk, so
        // out.zip must not exist after the loop.
        EXPECT_EQ(zip.Zip(m_dir.Family("out.zip"), ""), c.code);
    }
    EXPECT_FALSE(fs::exists(m_dir.Path() / "out.zip"));
    m_zip.Clear();
    EXPECT_EQ(m_zip.m_exercice, -1);
    EXPECT_EQ(m_zip.m_qelKey, 0u);
    EXPECT_TRUE(m_zip.GetShortName().IsEmpty());
}

TEST_F(ZipFolderTest, WritesAZipOfTheFiscalYearWithItsManifest) {
    double last = -1;
    int calls = 0;
    // The callback returns true to let the backup go on; the last value it receives must be
    // exactly 1.0.
    m_zip.SetProgress([&](double done) {
        last = done;
        ++calls;
        return true;
    });
    const fs::path archive = m_dir.Path() / "backup.zip";
    ASSERT_EQ(m_zip.Zip(m_dir.Family("backup.zip"), m_dir.Family("Acme")), QelZipFolder::kOk);
    EXPECT_GT(calls, 0);
    EXPECT_DOUBLE_EQ(last, 1.0);

    // A second, independent reader tests the archive; the unzip program must be installed for
    // this.
    const std::string test = "unzip -tq '" + archive.string() + "' >/dev/null";
    EXPECT_EQ(std::system(test.c_str()), 0);

    const auto entries = ReadZip(archive);
    // Directories are entries of their own with a slash at the end, which is how the empty one
    // survives. Old.dat and Other.dat are absent.
    std::map<std::string, std::string> expected = {
        {"Acme.qel", "[General]\r\nApplication=Alpha\r\n"},
        {"Infos.btr", std::string(1536, 'I')},
        {"Alpha.3/", ""},
        {"Alpha.3/Compta.dat", "ledger"},
        {"Alpha.3/Empty/", ""},
        {"Alpha.3/Sub/", ""},
        {"Alpha.3/Sub/Notes \xC3\xA9t\xC3\xA9.txt", "summer"},
    };
    ASSERT_TRUE(entries.count(QelZipFolder::kManifestName));
    std::string manifest = entries.at(QelZipFolder::kManifestName);
    auto withoutManifest = entries;
    withoutManifest.erase(QelZipFolder::kManifestName);
    EXPECT_EQ(withoutManifest, expected);

    // The date varies; everything else is fixed.
    const auto date = manifest.find("Date=");
    ASSERT_NE(date, std::string::npos);
    // Date is the last key, so the rest of the text is its value and line end: 21 characters and
    // CRLF make 23. Only the length is compared.
    EXPECT_EQ(manifest.substr(date + 5).size(), std::string("dd/mm/yyyy - hh:mm:ss\r\n").size());
    // The CR and LF of the company name have become two spaces, and the main file is stored
    // without its directory.
    EXPECT_EQ(manifest.substr(0, date),
              "[Backup]\r\nFormat=1\r\nRaisonSociale=Soci\xE9t\xE9 ACME  SA\r\nMainFile=Acme.qel\r\n"
              "Application=Alpha\r\nExercice=3\r\nDemo=0\r\nQelKey=00112233DEADBEEF\r\n");

    // Nothing but the archive was left beside it.
    int files = 0;
    // The archive is the only regular file expected at this level, so a leftover working file
    // would raise the count to 2.
    for (const auto& entry : fs::directory_iterator(m_dir.Path())) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(ZipFolderTest, SourceDefaultsToTheDescriptorDirectoryAndNamesIgnoreCase) {
    // The zipper looks for other spellings than those now on disk. It must find them, and the
    // entries must carry the names as they are on disk.
    fs::rename(m_dir.Path() / "Acme/Infos.btr", m_dir.Path() / "Acme/INFOS.BTR");
    fs::rename(m_dir.Path() / "Acme/Alpha.3", m_dir.Path() / "Acme/ALPHA.3");
    m_zip.m_demo = true;
    ASSERT_EQ(m_zip.Zip(m_dir.Family("b.zip"), ""), QelZipFolder::kOk);
    const auto entries = ReadZip(m_dir.Path() / "b.zip");
    EXPECT_TRUE(entries.count("INFOS.BTR"));
    EXPECT_TRUE(entries.count("ALPHA.3/Compta.dat"));
    EXPECT_NE(entries.at(QelZipFolder::kManifestName).find("\r\nDemo=1\r\n"), std::string::npos);
}

TEST_F(ZipFolderTest, LinksToFilesAreStoredAndLinksToDirectoriesNotEntered) {
    fs::create_symlink("Compta.dat", m_dir.Path() / "Acme/Alpha.3/Lien.dat");
    // This link leads back to Acme, which holds Alpha.3 again, so entering it would never end.
    fs::create_directory_symlink("..", m_dir.Path() / "Acme/Alpha.3/Boucle");
    // A link whose target is missing is left out and does not make the backup fail.
    fs::create_symlink("missing", m_dir.Path() / "Acme/Alpha.3/Perdu");
    ASSERT_EQ(m_zip.Zip(m_dir.Family("l.zip"), ""), QelZipFolder::kOk);
    const auto entries = ReadZip(m_dir.Path() / "l.zip");
    ASSERT_TRUE(entries.count("Alpha.3/Lien.dat"));
    // The entry holds the contents of the target and not the link itself.
    EXPECT_EQ(entries.at("Alpha.3/Lien.dat"), "ledger");
    for (const auto& [name, data] : entries) {
        EXPECT_FALSE(name.starts_with("Alpha.3/Boucle")) << name;
        EXPECT_FALSE(name.starts_with("Alpha.3/Perdu")) << name;
    }
}

TEST_F(ZipFolderTest, FailuresLeaveAnExistingArchiveAsItWas) {
    const fs::path archive = m_dir.Write("old.zip", "previous backup");
    struct Case {
        const char* what;
        void (*spoil)(const TempDir&, QelZipFolder&);
        int code;
    };
    const Case cases[] = {
        {"no fiscal year directory", [](const TempDir&, QelZipFolder& z) { z.m_exercice = 7; },
         QelZipFolder::kExerciceMissing},
        {"no descriptor", [](const TempDir& d, QelZipFolder& z) { z.SetMainFile(d.Family("Acme/None.qel")); },
         QelZipFolder::kMainFileMissing},
        {"cancelled", [](const TempDir&, QelZipFolder& z) { z.SetProgress([](double) { return false; }); },
         QelZipFolder::kCancelled},
        // Last: it changes the folder.
        {"no company record",
         [](const TempDir& d, QelZipFolder&) { fs::remove(d.Path() / "Acme/Infos.btr"); },
         QelZipFolder::kInfosMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The spoiling is done on a copy, so only a change to the folder on disk carries over to
        // the next case.
        QelZipFolder zip = m_zip;
        c.spoil(m_dir, zip);
        EXPECT_EQ(zip.Zip(m_dir.Family("old.zip"), m_dir.Family("Acme")), c.code);
        EXPECT_EQ(m_dir.Read("old.zip"), "previous backup");
    }
    // old.zip must be the only file: a backup that is refused or cancelled leaves no partial
    // archive beside it.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(m_dir.Path())) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 1);
}

// A directory of the fiscal year that cannot be listed is never passed over: the backup fails,
// naming it, and the earlier archive stays.
TEST_F(ZipFolderTest, ADirectoryThatCannotBeListedFailsTheBackupWithItsPath) {
    m_dir.Write("old.zip", "previous backup");
    // The hook receives paths in the library's own form, so the native name is converted before it
    // can be compared.
    const Chaine refused = NativePath::FromNativeName((m_dir.Path() / "Acme/Alpha.3/Sub").string());
    // A value other than 0 becomes the error of that step, and 0 lets it proceed. Only the listing
    // of Sub fails.
    QelFileFault::Set([refused](QelFileFault::Step step, const Chaine& path) {
        return step == QelFileFault::Step::List && path == refused ? ERROR_IO_DEVICE : 0u;
    });
    const int result = m_zip.Zip(m_dir.Family("old.zip"), "");
    // The hook is cleared before the checks, so the second backup below runs undisturbed even if
    // one of them fails.
    QelFileFault::Set(nullptr);
    EXPECT_EQ(result, QelZipFolder::kReadFailed);
    EXPECT_EQ(m_zip.GetFailedPath(), refused);
    EXPECT_EQ(QelGetLastError(), ERROR_IO_DEVICE);
    EXPECT_EQ(m_dir.Read("old.zip"), "previous backup");

    // The same object can be used again after a failure, and success clears the failed path.
    EXPECT_EQ(m_zip.Zip(m_dir.Family("old.zip"), ""), QelZipFolder::kOk);
    EXPECT_TRUE(m_zip.GetFailedPath().IsEmpty());
}

TEST_F(ZipFolderTest, ReportsPlacesItCannotUse) {
    EXPECT_EQ(m_zip.Zip("", ""), QelZipFolder::kNoArchivePath);
    // These are names Windows does not accept: a wildcard, a dot or a space at the end, a reserved
    // sign and a control character.
    for (const char* name : {"a?.zip", "a.zip.", "a.zip ", "a|b.zip", "a\x01.zip"}) {
        EXPECT_EQ(m_zip.Zip(m_dir.Family(name), ""), QelZipFolder::kInvalidName) << name;
        EXPECT_FALSE(fs::exists(m_dir.Path() / name)) << name;
    }
    // Missing parent directories of the archive are not created.
    EXPECT_EQ(m_zip.Zip(m_dir.Family("no/such/dir/a.zip"), ""), QelZipFolder::kCannotCreate);
    EXPECT_EQ(m_zip.Zip(m_dir.Family("a.zip"), m_dir.Family("Missing")), QelZipFolder::kSourceMissing);
    // A successful backup replaces the old archive whole.
    m_dir.Write("a.zip", "old");
    EXPECT_EQ(m_zip.Zip(m_dir.Family("a.zip"), ""), QelZipFolder::kOk);
    EXPECT_TRUE(ReadZip(m_dir.Path() / "a.zip").count("Acme.qel"));
}

// The names in a directory, to see that a failed restore left nothing behind.
std::set<std::string> Names(const fs::path& directory) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST_F(ZipFolderTest, ARestoreWhoseWriteFailsLeavesEverythingAsItWas) {
    // A name that no family path may hold ("?" is a wildcard there) still comes back.
    m_dir.Write("Acme/Alpha.3/Sub/Why?.txt", "because");
    ASSERT_EQ(m_zip.Zip(m_dir.Family("backup.zip"), m_dir.Family("Acme")), QelZipFolder::kOk);
    const std::string archive = (m_dir.Path() / "backup.zip").string();
    // The file now differs from its archived copy, so a failed restore that had already replaced
    // it would show.
    m_dir.Write("Acme/Alpha.3/Compta.dat", "changed since");
    const std::set<std::string> top = Names(m_dir.Path());
    const std::set<std::string> inAcme = Names(m_dir.Path() / "Acme");

    // One file in a subdirectory fails to open, so the restore breaks off while other entries may
    // already have been handled. ERROR_DISK_FULL is expected back as ENOSPC.
    QelFileFault::Set([](QelFileFault::Step step, const Chaine& path) {
        return step == QelFileFault::Step::Open && path.EndsWith("/Sub/Why?.txt") ? ERROR_DISK_FULL : 0u;
    });
    // "Acme" exists and "Back" does not: the first must keep its contents, and the second must not
    // remain as a half-filled directory.
    for (const char* directory : {"Acme", "Back"}) {
        QelUnzipFolder restore(archive, (m_dir.Path() / directory).string(), true);
        EXPECT_EQ(restore.Run(), QelUnzipFolder::kWriteFailed) << directory;
        EXPECT_EQ(restore.Error(), ENOSPC) << directory;
        EXPECT_EQ(restore.Detail(), (m_dir.Path() / directory / "Alpha.3/Sub/Why?.txt").string());
    }
    QelFileFault::Set(nullptr);
    // The snapshots were taken before the failed runs, so a new or missing name at either level
    // shows up here.
    EXPECT_EQ(Names(m_dir.Path()), top);
    EXPECT_EQ(Names(m_dir.Path() / "Acme"), inAcme);
    EXPECT_EQ(m_dir.Read("Acme/Alpha.3/Compta.dat"), "changed since");

    // With the fault gone the same archive restores completely, giving the archived "ledger" and
    // not the later change.
    QelUnzipFolder restore(archive, (m_dir.Path() / "Back").string(), false);
    ASSERT_EQ(restore.Run(), QelUnzipFolder::kOk);
    EXPECT_EQ(m_dir.Read("Back/Alpha.3/Compta.dat"), "ledger");
    EXPECT_EQ(m_dir.Read("Back/Alpha.3/Sub/Why?.txt"), "because");
    EXPECT_EQ(m_dir.Read("Back/Alpha.3/Sub/Notes \xC3\xA9t\xC3\xA9.txt"), "summer");
}

}  // namespace
