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

}  // namespace
