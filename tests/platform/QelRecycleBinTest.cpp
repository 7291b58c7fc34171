#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelFile.h"
#include "platform/QelFileFault.h"
#include "platform/QelRecycleBin.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The desktop's trash of these tests lives in a temporary home on the same file system, so the
// user's own trash is never touched. GLib reads the locations once per process.
class RecycleBin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static TempDir* home = new TempDir();
        ::setenv("HOME", home->Path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home->Path() / "data").c_str(), 1);
        fs::create_directories(home->Path() / "data");
        s_home = home;
    }
    fs::path Trash() const { return s_home->Path() / "data/Trash"; }
    // A directory below the temporary home, so that its trash is the home trash.
    fs::path Work(const std::string& name) const {
        const fs::path p = s_home->Path() / name;
        fs::create_directories(p);
        return p;
    }
    static TempDir* s_home;
};

TempDir* RecycleBin::s_home = nullptr;

// Runs a gio command. Listing and restoring the trash go through the desktop's file-system
// daemon, which needs a session bus: without one, the command gets a private session.
std::string Gio(const std::string& arguments) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string command = std::string(bus != nullptr && *bus != 0 ? "" : "dbus-run-session -- ") +
                                "gio " + arguments + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) {
            out.append(buffer, n);
        }
        ::pclose(p);
    }
    return out;
}

void WriteFile(const fs::path& p, const std::string& contents) {
    fs::create_directories(p.parent_path());
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
}

std::string ReadFile(const fs::path& p) {
    std::string out;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) {
            out.append(buffer, n);
        }
        std::fclose(f);
    }
    return out;
}

}  // namespace

TEST_F(RecycleBin, ATrashedTreeIsListedAndRestoresIntact) {
    const fs::path folder = Work("restore") / "Acme";
    WriteFile(folder / "Acme.qel", "[General]\r\nApplication=Alpha\r\n");
    WriteFile(folder / "Alpha.0/data.btr", std::string(5000, 'r'));
    fs::create_directories(folder / "empty");

    ASSERT_TRUE(QelRecycleBin::Delete(Chaine::FromUtf8(folder.string()), false));
    EXPECT_EQ(QelGetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(folder));

    const std::string listing = Gio("trash --list");
    ASSERT_NE(listing.find(folder.string()), std::string::npos) << listing;
    const std::string uri = listing.substr(0, listing.find('\t'));
    ASSERT_EQ(uri.rfind("trash:///", 0), 0u) << listing;
    Gio("trash --restore '" + uri + "'");

    EXPECT_EQ(ReadFile(folder / "Acme.qel"), "[General]\r\nApplication=Alpha\r\n");
    EXPECT_EQ(ReadFile(folder / "Alpha.0/data.btr"), std::string(5000, 'r'));
    EXPECT_TRUE(fs::is_directory(folder / "empty"));
}

TEST_F(RecycleBin, WhenTheTrashRefusesNothingIsDeleted) {
    const fs::path file = Work("refused") / "Infos.btr";
    WriteFile(file, "record");
    // A file where the trash directory should be: the trash cannot take anything.
    fs::remove_all(Trash());
    WriteFile(Trash(), "not a directory");

    EXPECT_FALSE(QelRecycleBin::Delete(Chaine::FromUtf8(file.string()), false));
    EXPECT_NE(QelGetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(file), "record");
    fs::remove(Trash());
}

TEST_F(RecycleBin, PermanentDeletionRemovesTheTreeUnlessAFileIsInUse) {
    const fs::path folder = Work("permanent") / "Acme";
    WriteFile(folder / "Acme.qel", "x");
    WriteFile(folder / "Alpha.0/Alpha.1/data.btr", "y");
    {
        QelFile held;
        ASSERT_TRUE(held.Open(Chaine::FromUtf8((folder / "Alpha.0/Alpha.1/data.btr").string()),
                              QelFile::GenericRead, QelFile::ShareNone, QelFile::Disposition::OpenExisting));
        EXPECT_FALSE(QelRecycleBin::Delete(Chaine::FromUtf8(folder.string()), true));
        EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_FALSE(QelRecycleBin::Delete(Chaine::FromUtf8(folder.string()), false));
        EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_TRUE(fs::exists(folder / "Acme.qel"));
    }
    ASSERT_TRUE(QelRecycleBin::Delete(Chaine::FromUtf8(folder.string()), true));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(QelRecycleBin::Delete(Chaine::FromUtf8(folder.string()), true));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_NOT_FOUND);
}

// Nothing of a tree goes while the check for files in use cannot see all of it: a file in use
// under a name in no encoding is found, and a directory that cannot be listed stops the deletion
// with its error.
TEST_F(RecycleBin, DeletionStopsUnlessTheWholeTreeIsSeenFree) {
    const fs::path folder = Work("unseen") / "Acme";
    const fs::path odd = folder / "Alpha.0" / "latin1-\xE9t\xE9.btr";
    WriteFile(odd, "x");
    WriteFile(folder / "Alpha.1/data.btr", "y");
    {
        QelFile held;
        ASSERT_TRUE(held.OpenExistingNative(odd.string(), QelFile::GenericRead, QelFile::ShareNone));
        EXPECT_FALSE(QelRecycleBin::Delete(Chaine::FromUtf8(folder.string()), true));
        EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
    }
    const Chaine refused = NativePath::FromNativeName((folder / "Alpha.1").string());
    QelFileFault::Set([refused](QelFileFault::Step step, const Chaine& path) {
        return step == QelFileFault::Step::List && path == refused ? ERROR_ACCESS_DENIED : 0u;
    });
    for (const bool permanent : {true, false}) {
        EXPECT_FALSE(QelRecycleBin::Delete(Chaine::FromUtf8(folder.string()), permanent)) << permanent;
        EXPECT_EQ(QelGetLastError(), ERROR_ACCESS_DENIED) << permanent;
    }
    QelFileFault::Set(nullptr);
    EXPECT_TRUE(fs::exists(odd));
    EXPECT_TRUE(fs::exists(folder / "Alpha.1/data.btr"));
    ASSERT_TRUE(QelRecycleBin::Delete(Chaine::FromUtf8(folder.string()), true));
    EXPECT_FALSE(fs::exists(folder));
}
