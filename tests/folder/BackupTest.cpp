// Whether a backup is due, and the backup of a fiscal year into a real zip archive.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"
#include "outside/qeltools/QelHostedOptions.h"
#include "outside/rizar32/QelZipFolder.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelFileFault.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace {

// Today's local date moved by a number of days, in the descriptor's date value form.
std::string DaysFromToday(int days, const char* time = "12:00:00") {
    // The move is done on a count of days, not on the fields, so it carries over month ends, year
    // ends and leap days: 3 March 2024 moved by -5 gives 27 February 2024.
    const sDate today = sDate::Today();
    const std::chrono::sys_days moved =
        std::chrono::sys_days(std::chrono::year_month_day(
            std::chrono::year(today.year), std::chrono::month(today.month), std::chrono::day(today.day))) +
        std::chrono::days(days);
    const std::chrono::year_month_day ymd(moved);
    char text[32];
    // Day and month are zero-padded to two digits and the year to four, so the date part is 10
    // characters long. One case below relies on that when it cuts the time off.
    std::snprintf(text, sizeof text, "%02u/%02u/%04d - %s", static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()), time);
    return text;
}

// Each test gets its own temporary directory and an open folder "Acme SARL" with real fiscal years
// on disk. The tests change descriptor keys through the folder's parameters, then ask the folder
// whether a backup is due, let it fill a zip builder, or have it write an archive. The suppression
// option and the file fault are static settings outside the fixture, so they must be put back when
// a test ends.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Forced to false rather than left unset, so that a "due" answer depends on the descriptor
        // alone. TearDown removes the forced value.
        QelHostedOptions::SetBackupSuppressed(false);
        TestFolders::FolderSpec spec;
        spec.directory = temp.Family("Acme");
        spec.raisonSociale = "Acme SARL";
        // The numbers leave a gap at 2. The last fiscal year is therefore 3, which is not the
        // number of years, and a test can tell the two apart.
        spec.exercices = {0, 1, 3};
        std::string error;
        folder.Open(TestFolders::Build(spec, &error));
        ASSERT_NE(folder.GetIniPath()[0], '\0') << error;
    }
    void TearDown() override { QelHostedOptions::SetBackupSuppressed(std::nullopt); }

    void SetDates(const std::string& backup, const std::string& close) {
        QelFolderParams* params = folder.OpenFolderParams(false);
        // An empty argument becomes a null value, which in the profile API removes the key. ""
        // thus means "no date recorded", not a date with empty text.
        params->WritePrivateProfileStringA("General", "LastBackup",
                                           backup.empty() ? nullptr : backup.c_str());
        params->WritePrivateProfileStringA("General", "LastClose", close.empty() ? nullptr : close.c_str());
        // The parameters are closed before the folder is asked anything, so each question meets
        // the finished pair of dates.
        folder.CloseFolderParams(params);
    }

    TempDir temp;
    QelFolder folder;
};

TEST_F(BackupTest, DueByTheDateRules) {
    struct Case {
        const char* what;
        std::string backup;
        std::string close;
        unsigned days;
        bool due;
    };
    // A missing or invalid backup date is due at once. A close date before the backup means not
    // due, however old both are. Otherwise whole calendar days are counted from the backup to
    // today, not to the close date: with a backup 30 days ago and a close yesterday only 29 days
    // lie between the two, yet 30 asked is due and 31 is not. From 23:59:59 thirty days ago to now
    // also counts as 30. For 2100 the invalid date matters: taken as a real day it would lie in
    // the future and not be due.
    const Case cases[] = {
        {"never backed up", "", "", 30, true},
        {"no valid backup date", "31/02/2011 - 10:00:00", "", 30, true},
        {"a backup date of year 0", "10/01/0000 - 10:00:00", "", 30, true},
        {"closed before the backup", "10/01/2011 - 12:00:00", "09/01/2011 - 18:00:00", 1, false},
        {"closed at the backup, long ago", "10/01/2011 - 12:00:00", "10/01/2011 - 12:00:00", 30, true},
        {"closed a second before the backup", "10/01/2011 - 12:00:01", "10/01/2011 - 12:00:00", 1, false},
        {"30 days ago, 30 days asked", DaysFromToday(-30), DaysFromToday(-1), 30, true},
        {"30 days ago, 31 days asked", DaysFromToday(-30), DaysFromToday(-1), 31, false},
        {"times of day do not count", DaysFromToday(-30, "23:59:59"), DaysFromToday(0, "00:00:01"), 30, true},
        {"no close date: today stands in", DaysFromToday(-40), "", 30, true},
        {"a backup date in the future", DaysFromToday(5), DaysFromToday(6), 1, false},
        {"an unreadable close date is today", DaysFromToday(5), "garbage", 1, false},
        {"a backup date without time", DaysFromToday(-2).substr(0, 10), DaysFromToday(-2, "00:00:00"), 2,
         true},
        {"leap day", "29/02/2012 - 08:00:00", "", 30, true},
        {"no leap day in 2100", "29/02/2100 - 08:00:00", "", 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both keys are rewritten for each row, so no date is left over from the row before.
        SetDates(c.backup, c.close);
        EXPECT_EQ(folder.NeedBackup(c.days), c.due);
    }
}

TEST_F(BackupTest, NeverDueWithoutDaysForDemonstrationsOrWhenSuppressed) {
    SetDates("", "");
    // With no backup date recorded, a limit of 0 days still answers no. The same folder with a
    // limit of 1 is due, which shows that the refusals around it come from the switch under test
    // and not from the dates.
    EXPECT_FALSE(folder.NeedBackup(0));
    EXPECT_TRUE(folder.NeedBackup(1));
    QelHostedOptions::SetBackupSuppressed(true);
    EXPECT_FALSE(folder.NeedBackup(1));
    // Suppression is lifted again so that the refusal below can only come from the demonstration
    // folder.
    QelHostedOptions::SetBackupSuppressed(false);

    temp.Write("Demo/Demo.qel", "[General]\r\nApplication=Alpha\r\n");  // no "Demo": a demonstration
    EXPECT_FALSE(QelFolder(temp.Family("Demo/Demo.qel")).NeedBackup(1));
}

TEST_F(BackupTest, PrepareFillsTheBuilder) {
    QelZipFolder zip;
    // No fiscal year is given, so the last one on disk is taken, here 3.
    ASSERT_TRUE(folder.PrepareBackupExercice(zip));
    EXPECT_EQ(zip.GetRaisSoc(), "Acme SARL");
    EXPECT_EQ(zip.GetMainFile(), folder.GetIniPath());
    EXPECT_EQ(zip.GetShortName(), "Alpha");
    EXPECT_EQ(zip.m_qelKey, folder.GetQelKey());
    EXPECT_FALSE(zip.m_demo);
    EXPECT_EQ(zip.m_exercice, 3);
    // The same builder is filled a second time: the year asked for replaces the 3 left by the
    // first call.
    ASSERT_TRUE(folder.PrepareBackupExercice(zip, 1));
    EXPECT_EQ(zip.m_exercice, 1);
}

TEST_F(BackupTest, NothingIsZippedWithoutKey) {
    QelFolderParams* params = folder.OpenFolderParams(false);
    // A null value removes the key, and without it the builder is refused although company name
    // and fiscal years are present.
    params->WritePrivateProfileStringA("General", "QelKey", nullptr);
    folder.CloseFolderParams(params);
    QelZipFolder zip;
    EXPECT_FALSE(folder.PrepareBackupExercice(zip));
    EXPECT_TRUE(zip.GetRaisSoc().IsEmpty());  // cleared again
    // The same refusal reaches the caller as -100. No archive is started, and the date stays unset
    // although the last argument asks for it to be recorded.
    EXPECT_EQ(folder.BackupExercice(temp.Family("backup.zip"), "", -1, true), -100);
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "backup.zip"));
    EXPECT_TRUE(folder.GetLastBackupDate().IsZero());
}

TEST_F(BackupTest, PrepareFailsWithoutCompanyRecordOrFiscalYear) {
    TestFolders::FolderSpec spec;
    spec.directory = temp.Family("Bare");
    // This folder lacks only the company name; the second one below has a name but no fiscal year.
    // Either gap alone is enough to refuse.
    spec.raisonSociale = "";
    QelZipFolder zip;
    EXPECT_FALSE(QelFolder(TestFolders::Build(spec)).PrepareBackupExercice(zip));

    spec.directory = temp.Family("Empty");
    spec.raisonSociale = "Empty";
    spec.exercices = {};
    EXPECT_FALSE(QelFolder(TestFolders::Build(spec)).PrepareBackupExercice(zip));
}

TEST_F(BackupTest, TheArchiveHoldsTheFiscalYearAndRecordsTheDate) {
    // One file goes into the last year and one into an earlier year, so the list of names shows
    // which year was packed.
    temp.Write("Acme/Alpha.3/Ecritures.dat", "lines of the year");
    temp.Write("Acme/Alpha.1/Old.dat", "another year");
    const Chaine archive = temp.Family("Backups/acme.zip");
    std::filesystem::create_directories(temp.Path() / "Backups");

    // The year -1 stands for the last one, Alpha.3.
    ASSERT_EQ(folder.BackupExercice(archive, "", -1, false), 0);
    EXPECT_TRUE(folder.GetLastBackupDate().IsZero());  // not asked to record it

    const std::string zip = (temp.Path() / "Backups/acme.zip").string();
    // The external unzip checks the archive, so the result does not rest on the program's own zip
    // code. The quotes keep the path a single shell argument, and a status other than 0 means a
    // damaged archive or no unzip to run.
    ASSERT_EQ(std::system(("unzip -tq '" + zip + "' >/dev/null").c_str()), 0);
    const std::string list = (temp.Path() / "list.txt").string();
    // The -Z1 option prints bare entry names, one per line, which makes plain substring searches
    // enough.
    ASSERT_EQ(std::system(("unzip -Z1 '" + zip + "' > '" + list + "'").c_str()), 0);
    const std::string names = temp.Read("list.txt");
    EXPECT_NE(names.find("Alpha.3/Ecritures.dat"), std::string::npos) << names;
    EXPECT_NE(names.find("Alpha.3/Alpha.dic"), std::string::npos) << names;
    EXPECT_NE(names.find("Acme.qel"), std::string::npos) << names;
    EXPECT_EQ(names.find("Alpha.1/"), std::string::npos) << names;

    // The archive already exists from the first call, so this also covers writing over an earlier
    // backup.
    ASSERT_EQ(folder.BackupExercice(archive, "", -1, true), 0);
    EXPECT_EQ(folder.GetLastBackupDate(), sDate::Today());
}

TEST_F(BackupTest, AFailedArchiveRecordsNoDate) {
    // Fiscal year 7 does not exist: the builder is ready, the archive cannot be written.
    EXPECT_EQ(folder.BackupExercice(temp.Family("x.zip"), "", 7, true), QelZipFolder::kExerciceMissing);
    // A refused year leaves no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "x.zip"));
    EXPECT_TRUE(folder.GetLastBackupDate().IsZero());
}

// A directory of the fiscal year that cannot be listed fails the backup, which names it.
TEST_F(BackupTest, AnUnlistableDirectoryFailsTheBackupWithItsPath) {
    Chaine application, exerciceDir;
    folder.GetSoftware(application);
    // A result other than 0 means that the year exists on disk. Without it the backup would fail
    // for a missing year and the fault would never be reached.
    ASSERT_NE(folder.GetExerciceDirPath(application, exerciceDir, 3), 0);
    const std::string sub = NativePath::ToNative(exerciceDir) + "/Sub";
    std::filesystem::create_directory(sub);
    // Converted back to the program's own path form, because the fault compares it with the path
    // the program hands over.
    const Chaine refused = NativePath::FromNativeName(sub);
    // Only listing this one directory fails; the 0 lets all other steps through. The path is
    // captured by value, so the function holds its own copy.
    QelFileFault::Set([refused](QelFileFault::Step step, const Chaine& path) {
        return step == QelFileFault::Step::List && path == refused ? ERROR_IO_DEVICE : 0u;
    });
    Chaine failed;
    const int result = folder.BackupExercice(temp.Family("x.zip"), "", 3, true, {}, &failed);
    // Removed before the checks, because the fault is a static setting that would otherwise stay
    // active for later tests.
    QelFileFault::Set(nullptr);
    EXPECT_EQ(result, QelZipFolder::kReadFailed);
    // The path reported is the subdirectory that failed, not the fiscal year above it.
    EXPECT_EQ(failed, refused);
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "x.zip"));
    EXPECT_TRUE(folder.GetLastBackupDate().IsZero());
}

}  // namespace
