/*
 * Exercises the recursive directory walk on a small tree: what it reports, how the visitor steers
 * it, and how it fails. Run calls the visitor for each entry, and the returned Continue, Skip or
 * Stop decides whether the walk goes into a directory, passes it by or ends. The visitor runs
 * before a reported directory is listed, which the failure test uses to change the tree under the
 * walk. After Run, Error and FailedPath describe the outcome.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelDirectoryWalk.h"
#include "platform/QelFileFault.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kNoEncoding = "latin1-\xE9t\xE9.dat";  // a byte that is no UTF-8

// A tree with case variants, a name in no encoding, nested directories and links to a directory
// and to a file.
void MakeTree(const TempDir& dir) {
    // "Sub" and "sub" are separate directories here, as are the two data files, so the tree needs
    // a file system that tells case apart.
    const fs::path& root = dir.Path();
    dir.Write("data.dat", "1");
    dir.Write("DATA.dat", "2");
    dir.Write("Sub/" + kNoEncoding, "3");
    dir.Write("Sub/Deep/x", "4");
    fs::create_directory(root / "sub");
    fs::create_directory_symlink(root / "Sub", root / "link");
    fs::create_symlink(root / "data.dat", root / "filelink");
}

using Seen = std::map<std::string, unsigned char>;

TEST(QelDirectoryWalk, ReportsEveryEntryByItsBytesWithoutFollowingLinks) {
    TempDir dir;
    MakeTree(dir);
    QelDirectoryWalk walk;
    Seen seen;
    // The map alone would hide an entry reported twice; the length of this list shows it.
    std::vector<std::string> order;
    // The root is given with a trailing slash, and the paths checked below must still have a
    // single one before the relative part.
    ASSERT_TRUE(walk.Run(dir.Path().string() + "/", [&](const QelDirectoryWalk::Entry& entry) {
        seen[std::string(entry.relative)] = entry.type;
        order.emplace_back(entry.relative);
        EXPECT_EQ(entry.path, dir.Path().string() + "/" + std::string(entry.relative));
        EXPECT_EQ(entry.name, fs::path(std::string(entry.relative)).filename().string());
        // The name must resolve against directoryFd during the call. AT_SYMLINK_NOFOLLOW makes the
        // check concern the link itself, not its target.
        EXPECT_EQ(::faccessat(entry.directoryFd, std::string(entry.name).c_str(), F_OK, AT_SYMLINK_NOFOLLOW),
                  0);
        return QelDirectoryWalk::Continue;
    }));
    // "link" appears as DT_LNK with nothing below it, although it points to the filled "Sub".
    const Seen expected = {
        {"data.dat", DT_REG}, {"DATA.dat", DT_REG},   {"Sub", DT_DIR}, {"Sub/" + kNoEncoding, DT_REG},
        {"Sub/Deep", DT_DIR}, {"Sub/Deep/x", DT_REG}, {"sub", DT_DIR}, {"link", DT_LNK},
        {"filelink", DT_LNK}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(order.size(), expected.size()) << "each entry once";
    // A directory comes before what it holds.
    const auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name); };
    // The comparison is between positions in the list: an earlier iterator means an earlier visit.
    EXPECT_LT(at("Sub"), at("Sub/Deep"));
    EXPECT_LT(at("Sub/Deep"), at("Sub/Deep/x"));
    EXPECT_EQ(walk.Error(), 0u);
    EXPECT_TRUE(walk.FailedPath().empty());
}

TEST(QelDirectoryWalk, SkipLeavesADirectoryOutAndStopEndsTheWalk) {
    TempDir dir;
    MakeTree(dir);
    QelDirectoryWalk walk;
    Seen seen;
    ASSERT_TRUE(walk.Run(dir.Path().string(), [&](const QelDirectoryWalk::Entry& entry) {
        seen[std::string(entry.relative)] = entry.type;
        // Only the exact name "Sub" is skipped; the entry itself has already been recorded by
        // then.
        return entry.name == "Sub" ? QelDirectoryWalk::Skip : QelDirectoryWalk::Continue;
    }));
    EXPECT_EQ(seen.count("Sub"), 1u);
    EXPECT_EQ(seen.count("Sub/Deep"), 0u);
    EXPECT_EQ(seen.count("Sub/" + kNoEncoding), 0u);

    int visits = 0;
    // A walk ended by Stop still returns true: ending early at the visitor's wish is no failure.
    // The same walk object is used for a second run.
    EXPECT_TRUE(walk.Run(dir.Path().string(), [&](const QelDirectoryWalk::Entry&) {
        ++visits;
        return QelDirectoryWalk::Stop;
    }));
    EXPECT_EQ(visits, 1);
}

// A directory that cannot be listed ends the walk as a failure that names it, however it comes
// about: gone between its parent's listing and its own, replaced by a link, refused by the file
// layer's fault seam, or the root itself missing.
TEST(QelDirectoryWalk, ADirectoryThatCannotBeListedIsAFailureWithItsPath) {
    // One way to make a listing fail. With a null change the tree stays as it is and the fault
    // hook refuses the listing instead.
    struct Case {
        const char* what;
        std::function<void(const fs::path& root, const fs::path& entry)> change;  // when "Sub" is met
        std::string failed;                                                       // below the root
        unsigned code;                                                            // 0: any
    };
    const std::vector<Case> cases = {
        {"removed", [](const fs::path&, const fs::path& sub) { fs::remove_all(sub); }, "Sub",
         ERROR_FILE_NOT_FOUND},
        {"replaced by a link",
         [](const fs::path& root, const fs::path& sub) {
             // The link leads to "sub", a directory that can be listed, so the walk would succeed
             // if it followed the link. The failure shows that it does not, even when the entry
             // was a directory a moment before.
             fs::remove_all(sub);
             fs::create_directory_symlink(root / "sub", sub);
         },
         "Sub", 0},
        {"refused by the seam", nullptr, "Sub/Deep", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        TempDir dir;
        MakeTree(dir);
        if (!c.change) {
            // The hook compares paths as Chaine, so the native path is converted first. "Sub"
            // itself is listed normally and only "Sub/Deep" is refused.
            const Chaine refused = NativePath::FromNativeName((dir.Path() / "Sub" / "Deep").string());
            QelFileFault::Set([refused](QelFileFault::Step step, const Chaine& path) {
                return step == QelFileFault::Step::List && path == refused ? ERROR_ACCESS_DENIED : 0u;
            });
        }
        QelDirectoryWalk walk;
        const bool whole = walk.Run(dir.Path().string(), [&](const QelDirectoryWalk::Entry& entry) {
            // The change happens while "Sub" is being reported, between its parent's listing and
            // its own.
            if (entry.relative == "Sub" && c.change) {
                c.change(dir.Path(), fs::path(std::string(entry.path)));
            }
            return QelDirectoryWalk::Continue;
        });
        // The hook is set globally, not on the walk, so it is cleared before the checks and cannot
        // reach the next case.
        QelFileFault::Set(nullptr);
        EXPECT_FALSE(whole) << c.what;
        EXPECT_EQ(walk.FailedPath(), (dir.Path() / c.failed).string()) << c.what;
        EXPECT_NE(walk.Error(), 0u) << c.what;
        // The code must be available both from the walk and as the last error.
        EXPECT_EQ(QelGetLastError(), walk.Error()) << c.what;
        if (c.code != 0) {
            EXPECT_EQ(walk.Error(), c.code) << c.what;
        }
    }

    QelDirectoryWalk walk;
    TempDir dir;
    // The visitor has nothing to do: the root cannot be listed, and FailedPath names the root
    // itself.
    EXPECT_FALSE(walk.Run((dir.Path() / "missing").string(),
                          [](const QelDirectoryWalk::Entry&) { return QelDirectoryWalk::Continue; }));
    EXPECT_EQ(walk.FailedPath(), (dir.Path() / "missing").string());
    EXPECT_EQ(walk.Error(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
