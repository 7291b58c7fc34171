// A folder's own files are carried exactly as they are on disk: names that differ only in case
// are two files, names that Windows-1252 cannot hold keep their bytes, and a folder that cannot
// be seen whole (a directory that cannot be listed, a named pipe) is refused before anything
// is written.

#include <sys/stat.h>

#include <mutex>

#include "platform/LastError.h"
#include "platform/QelFileFault.h"
#include "tests/operations/CopyFixture.h"

namespace fs = std::filesystem;

namespace {

using FilesTest = CopyTest;

// Native names below Alpha.2 that a name ignoring case or the code page would merge or lose.
const std::vector<std::string> kOddNames = {
    "data.dat",
    "DATA.dat",
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA.dat",    // Łódź: outside Windows-1252
    "e\xCC\x81.dat",    // "é" written decomposed
    "caf\xC3\xA9.dat",  // "café", which Windows-1252 holds
    "raw\xFF.dat",      // a byte that is no UTF-8
    "back\\slash.dat",
    "co:lon.dat",
};

void WriteOddFiles(const TempDir& temp, const std::string& dir) {
    for (std::size_t i = 0; i < kOddNames.size(); ++i) {
        temp.Write(dir + "/Alpha.2/" + kOddNames[i], "contents " + std::to_string(i));
    }
}

struct CarryCase {
    const char* name;
    bool move;
    bool overwrite;     // onto an existing destination
    bool failAtTheEnd;  // a file of the destination clashes: the run is undone
};

class CarryTest : public CopyTest, public testing::WithParamInterface<CarryCase> {};

TEST_P(CarryTest, EveryFileArrivesUnderItsOwnNameOrStaysWhereItWas) {
    const CarryCase& c = GetParam();
    const Chaine source = Folder("Acme");
    WriteOddFiles(m_temp, "Acme");
    Chaine dest = NewDescriptor("Beta");
    if (c.overwrite) {
        dest = Folder("Beta", "Beta", "qbe", "Other company");
        m_temp.Write("Beta/Beta.2/data.dat", "the destination's");
    }
    if (c.failAtTheEnd) {
        m_temp.Write("Beta/Beta.qbe", "");
        m_temp.Write("Beta/Infos.btr", "");
        m_temp.Write("Beta/Beta.2/zz.dat", "the destination's own");
        m_temp.Write("Acme/Alpha.2/zz.dat", "clashes");
    }
    const Tree before = Snapshot(Dir("Acme"));
    const bool done = Run(source, dest, c.move, c.overwrite);
    ASSERT_EQ(done, !c.failAtTheEnd) << m_copy.GetLastError() << " " << m_copy.GetLastErrorFile().c_str();
    const Tree after = Snapshot(Dir("Acme"));
    const Tree copied = Snapshot(Dir("Beta"));
    for (const std::string& name : kOddNames) {
        SCOPED_TRACE(name);
        const std::string at = "Alpha.2/" + name;
        const std::string there = "Beta.2/" + name;
        if (c.failAtTheEnd) {
            EXPECT_EQ(after.at(at), before.at(at));
            EXPECT_EQ(copied.count(there), 0u);
        } else {
            EXPECT_EQ(copied.at(there), before.at(at));
            EXPECT_EQ(after.count(at), c.move ? 0u : 1u);
        }
    }
    // Nothing was made under a name the code page turned into something else.
    for (const Tree* tree : {&after, &copied}) {
        for (const auto& [path, bytes] : *tree) {
            EXPECT_EQ(path.find('?'), std::string::npos) << path;
        }
    }
    if (c.failAtTheEnd || !c.move) {
        EXPECT_EQ(after, before);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CarryTest,
                         testing::Values(CarryCase{"Copy", false, false, false},
                                         CarryCase{"Move", true, false, false},
                                         CarryCase{"MoveWithOverwrite", true, true, false},
                                         CarryCase{"CopyUndone", false, false, true},
                                         CarryCase{"MoveUndone", true, false, true}),
                         [](const auto& run) { return std::string(run.param.name); });

// What a run refuses before it writes anything, with the error and the path it names.
struct RefusalCase {
    const char* name;
    std::function<void(const TempDir&)> arrange;
    int error;
    const char* file;  // how the last error file ends
};

class RefusalTest : public CopyTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, NothingIsWrittenAndTheErrorNamesThePath) {
    const RefusalCase& c = GetParam();
    const Chaine source = Folder("Acme");
    c.arrange(m_temp);
    const Tree before = Snapshot(Dir("Acme"));
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        m_user.Clear();
        EXPECT_FALSE(Run(source, NewDescriptor("Beta"), move));
        EXPECT_EQ(m_copy.GetLastError(), c.error);
        EXPECT_TRUE(TestFolders::Slashes(m_copy.GetLastErrorFile()).EndsWith(c.file))
            << m_copy.GetLastErrorFile().c_str();
        EXPECT_EQ(m_user.Messages().size(), 1u);
        EXPECT_FALSE(fs::exists(Dir("Beta")));
        EXPECT_EQ(Snapshot(Dir("Acme")), before);
    }
    QelFileFault::Set(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RefusalTest,
    testing::Values(RefusalCase{"UnlistableDirectory",
                                [](const TempDir&) {
                                    QelFileFault::Set([](QelFileFault::Step step,
                                                         const Chaine& path) -> unsigned {
                                        return step == QelFileFault::Step::List && path.EndsWith("Modeles")
                                                   ? ERROR_ACCESS_DENIED
                                                   : 0;
                                    });
                                },
                                5, "Alpha.2/Modeles"},
                    RefusalCase{"NamedPipe",
                                [](const TempDir& temp) {
                                    ASSERT_EQ(::mkfifo((temp.Path() / "Acme/Alpha.2/pipe.dat").c_str(), 0600),
                                              0);
                                },
                                50, "Alpha.2/pipe.dat"},
                    RefusalCase{"NamedPipeAsTheCompanyRecord",
                                [](const TempDir& temp) {
                                    fs::remove(temp.Path() / "Acme/Infos.btr");
                                    ASSERT_EQ(::mkfifo((temp.Path() / "Acme/Infos.btr").c_str(), 0600), 0);
                                },
                                50, "Acme/Infos.btr"},
                    RefusalCase{"TwoEntriesOfTheFolderDifferingInCase",
                                [](const TempDir& temp) {
                                    temp.Write("Acme/Alpha.txt", "one");
                                    temp.Write("Acme/ALPHA.txt", "two");
                                },
                                80, "Alpha.txt"}),
    [](const auto& folder) { return std::string(folder.param.name); });

}  // namespace

namespace {

// A directory beside the folder's entries is no part of it: what it holds (a named pipe named
// as a descriptor, a directory that cannot be listed) does not keep the folder from being
// copied, and stays where it is.
TEST_F(FilesTest, ADirectoryBesideTheFolderIsNeitherReadNorCarried) {
    const Chaine source = Folder("Acme");
    for (const char* dir : {"Acme/Sauvegardes", "Acme/Archives"}) {
        fs::create_directories(Dir(dir));
    }
    ASSERT_EQ(::mkfifo((Dir("Acme/Sauvegardes") / "old.qel").c_str(), 0600), 0);
    QelFileFault::Set([](QelFileFault::Step step, const Chaine& path) -> unsigned {
        return step == QelFileFault::Step::List && path.EndsWith("Archives") ? ERROR_ACCESS_DENIED : 0;
    });
    const bool done = Run(source, NewDescriptor("Beta"), false);
    QelFileFault::Set(nullptr);
    ASSERT_TRUE(done) << m_copy.GetLastError();
    EXPECT_FALSE(fs::exists(Dir("Beta/Sauvegardes")));
    EXPECT_FALSE(fs::exists(Dir("Beta/Archives")));
    EXPECT_TRUE(fs::exists(Dir("Acme/Sauvegardes/old.qel")));
}

}  // namespace
