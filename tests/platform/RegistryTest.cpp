#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "outside/qeltools/QelRegKey.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/RegistryFixture.h"

using Registry = RegistryFixture;

namespace {

std::vector<std::string> Sorted(const std::vector<Chaine>& names) {
    std::vector<std::string> out;
    for (const Chaine& n : names) {
        out.push_back(n.Str());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(Registry, TypedValuesRoundTripAndMissingOnesGiveTheDefaults) {
    QelRegKey key("FoldersMRU\\Alpha\\00000", HKEY_QEL_ROOT);
    EXPECT_FALSE(key.Exists());
    EXPECT_EQ(key["Path"].Get(Chaine("none"), true), "none");
    EXPECT_EQ(key["Exercice"].Get(-1), -1);
    EXPECT_FALSE(key["Demo"].GetBool(false));
    EXPECT_EQ(key["QelKey"].GetQWord(7), 7u);
    EXPECT_FALSE(key.Exists());  // reading creates nothing

    ASSERT_TRUE(key["Path"].SetExpandSZ("%QEL_DATA%\\Acme\\Acme.qel"));
    ASSERT_TRUE(key["Exercice"].Set(-2));
    ASSERT_TRUE(key["Demo"].SetBool(true));
    ASSERT_TRUE(key["QelKey"].SetQWord(0xFEDCBA9876543210ull));
    ASSERT_TRUE(key["Name"].Set(Chaine("Soci\xE9t\xE9 \x80")));
    EXPECT_TRUE(key.Exists());

    EXPECT_EQ(key["Path"].Get(Chaine(), true), "%QEL_DATA%\\Acme\\Acme.qel");  // unexpanded
    EXPECT_EQ(key["Path"].GetType(), QelRegistryDatabase::Type::ExpandableText);
    EXPECT_EQ(key["Exercice"].Get(0), -2);
    EXPECT_TRUE(key["Demo"].GetBool(false));
    EXPECT_EQ(key["QelKey"].GetQWord(0), 0xFEDCBA9876543210ull);
    EXPECT_EQ(key["Name"].Get(Chaine(), true), "Soci\xE9t\xE9 \x80");
    // A number asked as text, a text asked as a number.
    EXPECT_EQ(key["Exercice"].Get(Chaine("d"), true), "-2");
    EXPECT_EQ(key["Exercice"].Get(Chaine("d"), false), "d");
    EXPECT_EQ(key["Name"].Get(5), 5);
    // Writing again replaces value and type.
    ASSERT_TRUE(key["Exercice"].Set(Chaine("text")));
    EXPECT_EQ(key["Exercice"].Get(9), 9);
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheCaseTheyWereCreatedWith) {
    QelRegKey("FoldersMRU\\Soci\xE9t\xE9", HKEY_QEL_ROOT)["Path"].Set(Chaine("p"));
    QelRegKey upper("FOLDERSMRU\\SOCI\xC9T\xC9", HKEY_QEL_ROOT);
    EXPECT_TRUE(upper.Exists());
    EXPECT_EQ(upper["PATH"].Get(Chaine(), true), "p");
    upper["path"].Set(Chaine("q"));
    EXPECT_EQ(Sorted(upper.ValueNames()), std::vector<std::string>{"path"});
    EXPECT_EQ(Sorted(QelRegKey("foldersmru", HKEY_QEL_ROOT).SubKeys()),
              std::vector<std::string>{"Soci\xE9t\xE9"});
    // i-acute and I-acute are different letters for the family's rules.
    QelRegKey("K\xED", HKEY_QEL_ROOT).Create();
    EXPECT_FALSE(QelRegKey("K\xCD", HKEY_QEL_ROOT).Exists());
}

TEST_F(Registry, RootsAreSeparateTreesAndKeysNestUnderParents) {
    QelRegKey family("Software", HKEY_QEL_ROOT);
    QelRegKey user("Software", HKEY_CURRENT_USER);
    family["v"].Set(1);
    EXPECT_EQ(user["v"].Get(0), 0);
    EXPECT_FALSE(QelRegKey("Software", HKEY_LOCAL_MACHINE).Exists());

    QelRegKey child("Sub\\Deeper", family);
    child["x"].Set(Chaine("y"));
    EXPECT_EQ(QelRegKey("Software\\Sub\\Deeper", HKEY_QEL_ROOT)["x"].Get(Chaine(), true), "y");
    EXPECT_EQ(child.Name(), "Software\\Sub\\Deeper");
    EXPECT_EQ(Sorted(QelRegKey("", HKEY_QEL_ROOT).SubKeys()), std::vector<std::string>{"Software"});
}

TEST_F(Registry, DeleteTakesSubKeysAndValuesWithIt) {
    QelRegKey list("FoldersMRU\\Alpha", HKEY_QEL_ROOT);
    for (const char* rank : {"00000", "00001", "00002"}) {
        QelRegKey(rank, list)["Path"].Set(Chaine(rank));
        QelRegKey(Chaine(rank) + "\\Inner", list)["x"].Set(1);
    }
    QelRegKey("FoldersMRU\\Beta", HKEY_QEL_ROOT)["Path"].Set(Chaine("b"));
    EXPECT_EQ(Sorted(list.SubKeys()), (std::vector<std::string>{"00000", "00001", "00002"}));
    ASSERT_TRUE(list.Delete());
    EXPECT_FALSE(list.Exists());
    EXPECT_TRUE(list.SubKeys().empty());
    EXPECT_EQ(QelRegKey("00001", list)["Path"].Get(Chaine("gone"), true), "gone");
    EXPECT_EQ(QelRegKey("FoldersMRU\\Beta", HKEY_QEL_ROOT)["Path"].Get(Chaine(), true), "b");
    EXPECT_TRUE(list.Delete());  // deleting a missing key succeeds
    // Nothing is left behind in the database.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM vals", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 1);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(Registry, TheDatabaseIsPrivateAndInWalMode) {
    QelRegKey("k", HKEY_QEL_ROOT)["v"].Set(1);
    struct stat st {};
    ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(Registry, TheDefaultFileIsBelowTheConfigurationDirectory) {
    ::unsetenv("QEL_REGISTRY");
    ::setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
    QelRegistryDatabase::Reset();
    EXPECT_EQ(QelRegistryDatabase::FileName(), (m_dir.Path() / "qel/registry.sqlite3").string());
    EXPECT_TRUE(QelRegKey("k", HKEY_QEL_ROOT)["v"].Set(1));
    struct stat st {};
    ASSERT_EQ(::stat((m_dir.Path() / "qel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Registry, ACorruptDatabaseIsReportedOnceLeftAloneAndGivesDefaults) {
    const std::string garbage(8192, 'Z');
    {
        std::ofstream out(m_file, std::ios::binary);
        out << garbage;
    }
    testing::internal::CaptureStderr();
    QelRegKey key("FoldersMRU\\Alpha", HKEY_QEL_ROOT);
    EXPECT_EQ(key["Path"].Get(Chaine("default"), true), "default");
    EXPECT_FALSE(key["Path"].Set(Chaine("x")));
    EXPECT_TRUE(key.SubKeys().empty());
    EXPECT_FALSE(QelRegistryDatabase::Available());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(m_file), std::string::npos) << err;
    EXPECT_EQ(err.find(m_file), err.rfind(m_file)) << "reported more than once: " << err;
    EXPECT_EQ(FileBytes(m_file), garbage);
}

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kWriters = 4;
    constexpr int kValues = 150;
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int w = 0; w < kWriters; ++w) {
        children.push_back(std::make_unique<ChildProcess>([w](ChildProcess& self) {
            self.WaitRelease();  // all start together
            for (int i = 0; i < kValues; ++i) {
                // The same keys are created by every writer; each writes its own values.
                QelRegKey key(Chaine::Format("Shared\\%05d", i % 10), HKEY_QEL_ROOT);
                if (!key[Chaine::Format("w%d-%d", w, i)].Set(i)) {
                    return 1;
                }
            }
            return 0;
        }));
    }
    for (auto& c : children) {
        c->Release();
    }
    for (auto& c : children) {
        EXPECT_EQ(c->Wait(), 0);
    }
    QelRegKey shared("Shared", HKEY_QEL_ROOT);
    EXPECT_EQ(shared.SubKeys().size(), 10u);
    std::size_t total = 0;
    for (const Chaine& sub : shared.SubKeys()) {
        total += QelRegKey(sub, shared).ValueNames().size();
    }
    EXPECT_EQ(total, static_cast<std::size_t>(kWriters * kValues));
    EXPECT_EQ(QelRegKey("Shared\\00003", HKEY_QEL_ROOT)["w2-13"].Get(-1), 13);
}

TEST_F(Registry, AProcessMadeByForkUsesItsOwnConnection) {
    QelRegKey key("k", HKEY_QEL_ROOT);
    ASSERT_TRUE(key["parent"].Set(1));  // the parent's connection is open now
    ChildProcess child(
        [&](ChildProcess&) { return key["child"].Set(2) && key["parent"].Get(0) == 1 ? 0 : 1; });
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(key["child"].Get(0), 2);
}

// The statements a process keeps prepared hold no read of the database between its uses: a
// value another process writes meanwhile is read at once, also when that process was made by
// fork while the statements were kept.
TEST_F(Registry, EachReadSeesWhatAnotherProcessWroteJustBefore) {
    QelRegKey key("Seen", HKEY_QEL_ROOT);
    ASSERT_TRUE(key["v"].Set(1));
    for (int round = 2; round < 5; ++round) {
        ASSERT_EQ(key["v"].Get(0), round - 1);
        ChildProcess child(
            [&](ChildProcess&) { return key["v"].Set(round) && key["v"].Get(0) == round ? 0 : 1; });
        ASSERT_EQ(child.Wait(), 0);
        EXPECT_EQ(key["v"].Get(0), round);
    }
}
