// The placeholders of a run made on worker threads: each path comes back once, in the order
// added, whether its directory's placeholders were made in one go or as locking reached them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "operations/QelPlaceholderMaker.h"
#include "platform/LastError.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(PlaceholderMaker, EveryPathComesBackInOrderWithItsOwnResult) {
    TempDir temp;
    // Directories of many and of few files, one of them met again later, and a name taken.
    for (const char* dir : {"many", "few", "again"}) {
        fs::create_directory(temp.Path() / dir);
    }
    temp.Write("many/f70", "taken");
    std::vector<std::string> added;
    const auto add = [&](const std::string& dir, int from, int to) {
        for (int i = from; i < to; ++i) {
            added.push_back(dir + "/f" + std::to_string(i));
        }
    };
    add("many", 0, 100);
    add("few", 0, 3);
    add("again", 0, 40);
    add("many", 100, 110);
    add("missing", 0, 2);  // no such directory
    QelPlaceholderMaker maker(3);
    for (const std::string& path : added) {
        maker.Add(temp.Family(path));
    }
    const std::vector<QelPlaceholderMaker::Made> made = maker.Finish();
    ASSERT_EQ(made.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(added[i]);
        EXPECT_EQ(made[i].path, temp.Family(added[i]));
        const unsigned expected = added[i] == "many/f70"               ? ERROR_FILE_EXISTS
                                  : added[i].rfind("missing/", 0) == 0 ? ERROR_PATH_NOT_FOUND
                                                                       : ERROR_SUCCESS;
        EXPECT_EQ(made[i].error, expected);
        if (expected == ERROR_SUCCESS) {
            EXPECT_EQ(fs::file_size(temp.Path() / added[i]), 0u);
        }
    }
    EXPECT_EQ(fs::file_size(temp.Path() / "many/f70"), 5u);  // left as it was
    EXPECT_TRUE(maker.Finish().empty());                     // empty again
}

}  // namespace
