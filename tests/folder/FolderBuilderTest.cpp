// Folders made by the builder, and the failures it reports: the step, the path, nothing claimed
// that did not reach the disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folder/QelFolder.h"
#include "folder/builder/QelFolderBuilder.h"
#include "outside/rizar32/CCryptPassword.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

namespace {

using Failure = QelFolderBuilder::Failure;

QelFolderDates::Stamp Stamp(int day, int month, int year, int hour) {
    QelFolderDates::Stamp stamp{};
    stamp.date.day = static_cast<std::uint8_t>(day);
    stamp.date.month = static_cast<std::uint8_t>(month);
    stamp.date.year = static_cast<std::uint16_t>(year);
    stamp.time.hour = static_cast<std::uint8_t>(hour);
    return stamp;
}

QelNewFolder Acme() {
    QelNewFolder spec;
    spec.application = "Alpha";
    spec.raisonSociale = "Acme";
    spec.password = "secret";
    spec.demo = true;
    spec.exercices = {
        {0, "2010"}, QelNewExercice(1).WithoutDictionary(), QelNewExercice(2).InDirectory("Alpha.002")};
    return spec;
}

// Fills the file system of `directory` until a write is refused.
void Fill(const std::filesystem::path& directory) {
    const int fd = ::open((directory / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

TEST(FolderBuilderTest, BuildsWhatItIsGivenAndWritesTheDates) {
    TempDir temp;
    QelFolderBuilder builder(temp.Family("Acme/Acme.qel"));
    ASSERT_TRUE(builder.Build(Acme())) << builder.Error();
    QelFolderDates dates;
    dates.lastOpen = Stamp(3, 4, 2024, 9);
    dates.lastClose = Stamp(4, 4, 2024, 18);
    ASSERT_TRUE(builder.WriteDates(dates)) << builder.Error();
    EXPECT_EQ(builder.GetFailure(), Failure::None);
    EXPECT_EQ(builder.Error(), "");

    const QelFolder folder(temp.Family("Acme/Acme.qel"));
    Chaine company;
    CCryptPassword password;
    ASSERT_EQ(folder.GetRaisonSociale(company), 1);
    ASSERT_EQ(folder.GetPassword(password), 1);
    EXPECT_EQ(company, "Acme");
    EXPECT_TRUE(password.Is("secret"));
    EXPECT_EQ(folder.IsDemo(), 1);
    // Alpha.1 has no dictionary and is no fiscal year; Alpha.002 is number 2.
    EXPECT_EQ(folder.GetExercicesCount("Alpha"), 2);
    EXPECT_EQ(folder.GetLastExercice("Alpha"), 2);
    Chaine name;
    folder.GetExerciceName(name, 0);
    EXPECT_EQ(name, "2010");
    sTime time;
    EXPECT_EQ(folder.GetLastOpenDate(&time).day, 3);
    EXPECT_EQ(time.hour, 9);
    EXPECT_EQ(folder.GetLastCloseDate().day, 4);
    EXPECT_TRUE(folder.GetLastBackupDate().IsZero());  // a zero date is not written
}

// Each step that cannot make its part says which step and which path, and takes nothing away.
TEST(FolderBuilderTest, AFailedStepIsReportedWithItsPath) {
    struct Case {
        const char* what;
        const char* inTheWay;  // a file made beforehand, where the builder needs to make something
        std::vector<QelNewExercice> exercices;
        Failure failure;
        const char* path;  // the failed path, relative to the temporary directory
    };
    const Case cases[] = {
        {"the folder directory", "Acme", {}, Failure::Descriptor, "Acme/Acme.qel"},
        {"a fiscal-year directory", "Acme/Alpha.1", {0, 1}, Failure::Directory, "Acme/Alpha.1"},
        {"a directory where the dictionary goes",
         "Acme/Alpha.1/Alpha.dic/kept",
         {1},
         Failure::Dictionary,
         "Acme/Alpha.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        temp.Write(c.inTheWay, "in the way");
        QelNewFolder spec = Acme();
        spec.exercices = c.exercices;
        QelFolderBuilder builder(temp.Family("Acme/Acme.qel"));
        EXPECT_FALSE(builder.Build(spec));
        EXPECT_EQ(builder.GetFailure(), c.failure);
        EXPECT_EQ(std::filesystem::path(builder.FailedPath().Str()),
                  std::filesystem::path(temp.Family(c.path).Str()));
        EXPECT_NE(builder.Error().find(builder.FailedPath().ToUtf8()), std::string::npos) << builder.Error();
        EXPECT_EQ(temp.Read(c.inTheWay), "in the way");
    }
}

// Writes kept in memory until the descriptor is closed must reach the disk to count.
TEST(FolderBuilderTest, DatesThatDoNotReachAFullDiskAreAFailure) {
    TempDir temp;
    SmallDisk disk(temp.Path() / "disk");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no permission to mount a small file system here";
    }
    QelFolderBuilder builder(temp.Family("disk/Acme/Acme.qel"));
    QelNewFolder spec = Acme();
    spec.password.Empty();
    ASSERT_TRUE(builder.Build(spec)) << builder.Error();
    const std::string before = temp.Read("disk/Acme/Acme.qel");
    Fill(temp.Path() / "disk");

    QelFolderDates dates;
    dates.lastBackup = Stamp(1, 2, 2024, 10);
    EXPECT_FALSE(builder.WriteDates(dates));
    EXPECT_EQ(builder.GetFailure(), Failure::Dates);
    EXPECT_EQ(temp.Read("disk/Acme/Acme.qel"), before);
}

}  // namespace
