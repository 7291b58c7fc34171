#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FdIo.h"
#include "platform/QelFileSystem.h"
#include "platform/QelLeftovers.h"
#include "platform/QelStagedReplace.h"
#include "support/TempDir.h"
#include "tests/platform/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// Every name below `dir`, relative, sorted.
std::vector<std::string> Tree(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        names.push_back(e.path().lexically_relative(dir).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A temporary of the library beside `target`, owned by the process that calls this for as long
// as the returned open lasts.
int OwnedTemporary(const fs::path& target, std::string* name = nullptr) {
    const std::string path = QelLeftovers::TemporaryName(target.string());
    if (name != nullptr) {
        *name = fs::path(path).filename().string();
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(QelLeftovers::TakeOwnerLock(fd));
    EXPECT_EQ(::write(fd, "partial", 7), 7);
    return fd;
}

}  // namespace

TEST(Leftovers, TemporaryNamesHaveOneFormThatUsersFilesDoNotMeet) {
    const std::string made = fs::path(QelLeftovers::TemporaryName("/x/Dupont.qel")).filename().string();
    EXPECT_TRUE(QelLeftovers::IsTemporaryName(made)) << made;
    EXPECT_EQ(made.rfind(".Dupont.qel.qeltmp-", 0), 0u) << made;
    EXPECT_NE(made, fs::path(QelLeftovers::TemporaryName("/x/Dupont.qel")).filename().string());

    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {".Infos.btr.qeltmp-0123456789ab", true},
        {".a.qeltmp-ffffffffffff", true},
        {"Infos.btr.qeltmp-0123456789ab", false},    // not hidden
        {".Infos.btr.qeltmp-0123456789", false},     // too few digits
        {".Infos.btr.qeltmp-0123456789abc", false},  // too many
        {".Infos.btr.qeltmp-0123456789AB", false},   // the library writes lower case
        {".Infos.btr.qeltmp-0123456789ag", false},
        {".qeltmp-0123456789ab", false},  // no name before the mark
        {"Infos.btr.1234-0.tmp", false},
        {".Infos.btr.qeltmp-0123456789ab.bak", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QelLeftovers::IsTemporaryName(c.name), c.temporary) << c.name;
    }
}

// The sweep removes what a dead process left, files and directories, below the folder too, and
// leaves alone the temporaries of a live process, users' files and what links point to.
TEST(Leftovers, SweepRemovesOnlyTemporariesWhoseOwnerIsGone) {
    TempDir dir;
    dir.Write("Dupont/Dupont.qel", "[General]\r\n");
    dir.Write("Dupont/Alpha.1/Data.dat", "data");
    dir.Write("Dupont/.keep.qeltmp-0123456789AB", "a user's file");
    dir.Write("outside.txt", "not the folder's");
    const fs::path folder = dir.Path() / "Dupont";
    fs::create_symlink(dir.Path() / "outside.txt", folder / ".link.qeltmp-0123456789ab");

    // A dead process's temporaries: a descriptor write, one below a fiscal year, a directory.
    {
        ChildProcess child([&](ChildProcess& self) {
            FdIo::UniqueFd a(OwnedTemporary(folder / "Dupont.qel"));
            FdIo::UniqueFd b(OwnedTemporary(folder / "Alpha.1" / "Data.dat"));
            const std::string staging = QelLeftovers::TemporaryName((folder / "staging").string());
            ::mkdir(staging.c_str(), 0700);
            ::mkdir((staging + "/exercice").c_str(), 0700);
            FdIo::UniqueFd d(::open(staging.c_str(), O_RDONLY | O_DIRECTORY));
            QelLeftovers::TakeOwnerLock(d.Get());
            self.Signal();
            ::kill(::getpid(), SIGKILL);
            return 0;
        });
        ASSERT_TRUE(child.WaitSignal());
        child.Wait();
    }
    // A live one (this process holds it).
    std::string liveName;
    FdIo::UniqueFd live(OwnedTemporary(folder / "Infos.btr", &liveName));

    QelLeftovers::SweepResult result = QelLeftovers::Sweep(folder.string(), false);
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(result.removed.size(), 2u) << "without recursion the fiscal years stay as they are";
    EXPECT_EQ(Tree(folder).size(), 7u);

    result = QelLeftovers::Sweep(folder.string(), true);
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(result.removed.size(), 1u);
    std::vector<std::string> kept = {".keep.qeltmp-0123456789AB",
                                     ".link.qeltmp-0123456789ab",
                                     liveName,
                                     "Alpha.1",
                                     "Alpha.1/Data.dat",
                                     "Dupont.qel"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Tree(folder), kept);
    EXPECT_EQ(dir.Read("outside.txt"), "not the folder's");

    live.Reset();  // its owner is done with it
    EXPECT_TRUE(QelLeftovers::SweepFolder(Chaine(folder.string().c_str())));
    EXPECT_FALSE(fs::exists(folder / liveName));
}

// Descriptor writes and copies keep their temporaries owned until they have their names, so a
// sweep running beside them never takes one.
TEST(Leftovers, WritesOfTheLayerLeaveNothingAndAreNeverSwept) {
    TempDir dir;
    dir.Write("Dupont/Dupont.qel", "[General]\r\n");
    const Chaine descriptor = dir.Family("Dupont/Dupont.qel");
    ChildProcess sweeper([&](ChildProcess& self) {
        self.Signal();
        for (int i = 0; i < 2000; ++i) {
            if (!QelLeftovers::Sweep((dir.Path() / "Dupont").string(), false).removed.empty()) {
                return 1;
            }
        }
        return 0;
    });
    ASSERT_TRUE(sweeper.WaitSignal());
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(
            QelFileSystem::WriteFileAtomic(descriptor, "[General]\r\nN=" + std::to_string(i) + "\r\n"));
        ASSERT_TRUE(QelFileSystem::CopyFile(descriptor, dir.Family("Dupont/Copy.qel"), false));
    }
    EXPECT_EQ(sweeper.Wait(), 0);
    EXPECT_EQ(Tree(dir.Path() / "Dupont"), (std::vector<std::string>{"Copy.qel", "Dupont.qel"}));
}

// Several entries replaced together; a replacement dropped before its commit changes nothing.
TEST(StagedReplace, ReplacesAllTogetherOrNothing) {
    TempDir dir;
    dir.Write("Dupont/Dupont.qel", "old descriptor");
    dir.Write("Dupont/Alpha.1/Old.dat", "old");
    dir.Write("Dupont/Other.dat", "stays");
    const fs::path folder = dir.Path() / "Dupont";
    const auto stage = [&](QelStagedReplace& replace) {
        ASSERT_EQ(replace.Begin(), 0);
        std::ofstream(replace.Stage("Dupont.qel")) << "new descriptor";
        std::ofstream(replace.Stage("Infos.btr")) << "new record";
        const fs::path exercice = replace.Stage("Alpha.1");
        fs::create_directory(exercice);
        std::ofstream(exercice / "New.dat") << "new";
    };
    {
        QelStagedReplace dropped(folder.string());
        stage(dropped);
    }
    EXPECT_EQ(Tree(folder),
              (std::vector<std::string>{"Alpha.1", "Alpha.1/Old.dat", "Dupont.qel", "Other.dat"}));
    {
        QelStagedReplace replace(folder.string());
        stage(replace);
        ASSERT_EQ(replace.Commit(), 0);
    }
    EXPECT_EQ(Tree(folder), (std::vector<std::string>{"Alpha.1", "Alpha.1/New.dat", "Dupont.qel", "Infos.btr",
                                                      "Other.dat"}));
    EXPECT_EQ(dir.Read("Dupont/Dupont.qel"), "new descriptor");
}
