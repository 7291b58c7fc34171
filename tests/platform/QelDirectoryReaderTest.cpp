/*
 * Exercises directory reading on real temporary directories: entry names and types, failure to
 * open, and the memo that makes a remembered listing repeatable. A reader is built on a path, Next
 * fills one Entry at a time until it returns false, and Error then tells an end of the directory
 * (0) from a failure. Listed wraps that loop for the memo test, which changes the directory
 * between readings and compares old and new contents.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/QelDirectoryReader.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Every entry comes back under its bytes on disk, case variants and names in no encoding
// included, with its type; "." and ".." never do.
TEST(QelDirectoryReader, ListsEveryEntryByItsBytesOnDisk) {
    TempDir dir;
    // The third name is split after \xB3 because the following d is a hex digit and would be taken
    // into the escape.
    const std::vector<std::string> files = {"data.dat", "DATA.dat",
                                            "\xC5\x81\xC3\xB3"
                                            "d\xC5\xBA.dat",
                                            "latin1-\xE9t\xE9.dat"};
    for (const std::string& name : files) {
        dir.Write(name, "x");
    }
    fs::create_directory(dir.Path() / "Alpha.0");
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);

    QelDirectoryReader reader(dir.Path().string());
    ASSERT_TRUE(reader.IsOpen());
    std::vector<std::pair<std::string, unsigned char>> seen;
    QelDirectoryReader::Entry entry;
    while (reader.Next(entry)) {
        seen.emplace_back(std::string(entry.name), reader.TypeOf(entry));
    }
    // Next returns false both at the end and on failure, so a zero here proves the loop ran to the
    // end.
    EXPECT_EQ(reader.Error(), 0);
    std::sort(seen.begin(), seen.end());
    std::vector<std::pair<std::string, unsigned char>> expected = {{"Alpha.0", DT_DIR}, {"pipe", DT_FIFO}};
    for (const std::string& name : files) {
        expected.emplace_back(name, DT_REG);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
}

TEST(QelDirectoryReader, ADirectoryThatCannotBeOpenedIsAFailureNotAnEmptyList) {
    TempDir dir;
    dir.Write("file", "x");
    // One path does not exist and the other is a regular file; both must fail through the reader
    // and through QelListDirectory.
    for (const std::string& path : {(dir.Path() / "missing").string(), (dir.Path() / "file").string()}) {
        QelDirectoryReader reader(path);
        QelDirectoryReader::Entry entry;
        EXPECT_FALSE(reader.Next(entry)) << path;
        EXPECT_NE(reader.Error(), 0) << path;
        std::vector<std::string> names;
        EXPECT_FALSE(QelListDirectory(path, names)) << path;
        EXPECT_TRUE(names.empty());
    }
}

// Returns the sorted names, with "/" after those that lead to a directory. Links are followed, so
// a link to a directory gets the slash too.
std::vector<std::string> Listed(const std::string& path, QelDirectoryReader::Use use) {
    QelDirectoryReader reader(path, use);
    std::vector<std::string> names;
    QelDirectoryReader::Entry entry;
    while (reader.Next(entry)) {
        struct stat st {};
        const bool directory = reader.StatFollowing(entry, st) && S_ISDIR(st.st_mode);
        names.push_back(std::string(entry.name) + (directory ? "/" : ""));
    }
    // A path that could not be opened fails here, so an empty result from a passing call means an
    // empty directory.
    EXPECT_EQ(reader.Error(), 0) << path;
    std::sort(names.begin(), names.end());
    return names;
}

// Under a memo a remembered listing is the directory as first read whole, under either spelling
// of its path, links still followed by path; fresh listings, listings read in part, failed ones
// and everything after the memo see the directory as it is.
TEST(QelDirectoryReader, ARememberedListingIsTheFirstWholeReadingWhileTheMemoLives) {
    using Use = QelDirectoryReader::Use;
    using Names = std::vector<std::string>;
    TempDir dir;
    dir.Write("a.qel", "x");
    fs::create_directory(dir.Path() / "Alpha.0");
    fs::create_directory_symlink(dir.Path() / "Alpha.0", dir.Path() / "Alpha.1");
    const std::string path = dir.Path().string();
    const std::string later = (dir.Path() / "later").string();
    const Names first = {"Alpha.0/", "Alpha.1/", "a.qel", "b.qel"};
    const Names now = {"Alpha.0/", "Alpha.1/", "a.qel", "c.qel", "later/"};
    {
        const QelDirectoryReader::Memo memo;
        {
            QelDirectoryReader partial(path, Use::Remembered);
            QelDirectoryReader::Entry entry;
            ASSERT_TRUE(partial.Next(entry));  // not read whole: not kept
        }
        // Written after the partial reading, so b.qel would be absent from the next listing if
        // that reading had been kept.
        dir.Write("b.qel", "x");
        EXPECT_EQ(Listed(path, Use::Remembered), first);
        // Asked for while the directory is still missing; the later listing of the same path must
        // not repeat this failure.
        EXPECT_FALSE(QelDirectoryReader(later, Use::Remembered).IsOpen());
        fs::remove(dir.Path() / "b.qel");
        dir.Write("c.qel", "x");
        fs::create_directory(later);

        const QelDirectoryReader::Memo inner;  // nested: the outer memo keeps the readings
        EXPECT_EQ(Listed(path + "/", Use::Remembered), first);
        const QelDirectoryReader kept(path, Use::Remembered);
        EXPECT_TRUE(kept.IsOpen());
        // A reader served from the memo counts as open but holds no descriptor, so callers cannot
        // rely on Fd after IsOpen.
        EXPECT_EQ(kept.Fd(), -1);
        EXPECT_EQ(Listed(path, Use::Fresh), now);
        EXPECT_TRUE(Listed(later, Use::Remembered).empty());
    }
    EXPECT_EQ(Listed(path, Use::Remembered), now);
}

}  // namespace
