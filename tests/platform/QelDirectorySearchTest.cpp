/*
 * Checks wildcard search over directories: first the pattern matching alone, then searches through
 * FindFirst and FindNext on temporary directories. A search starts with FindFirst, which already
 * stands on a match when it returns true, and FindNext moves on until it returns false. The reason
 * for a false result is read from QelGetLastError.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/LastError.h"
#include "platform/QelDirectorySearch.h"
#include "support/TempDir.h"

namespace {

// Collects the matches into a set, so the order in which the search yields them does not matter;
// directories are marked with "/".
std::set<std::string> Found(const Chaine& pattern) {
    std::set<std::string> names;
    QelDirectorySearch search;
    for (bool more = search.FindFirst(pattern); more; more = search.FindNext()) {
        names.insert(search.Name().ToUtf8() + (search.IsDirectory() ? "/" : ""));
    }
    return names;
}

}  // namespace

TEST(QelDirectorySearch, PatternsMatchInTheWindowsManner) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // "*.*" also takes names without a dot, and "Alpha.*" takes plain "Alpha", while "?" needs
    // exactly one character: "Alpha.?" refuses "Alpha.10".
    const Case cases[] = {
        {"*", "Acme.qel", true},
        {"*.*", "Acme.qel", true},
        {"*.*", "README", true},
        {"*.qel", "ACME.QEL", true},
        {"*.qel", "Acme.qel.bak", false},
        {"Alpha.?", "alpha.0", true},
        {"Alpha.?", "Alpha.10", false},
        {"Alpha.*", "Alpha", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*.lkf", "folder.LKF", true},
        {"?", "", false},
        {"\xC9T\xC9.*", "\xE9t\xE9.txt", true},  // accented letters fold
        {"\xED", "\xCD", false},                 // i-acute is not folded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QelDirectorySearch::Matches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
    }
}

TEST(QelDirectorySearch, ListsMatchingEntriesWithTheirKind) {
    TempDir dir;
    dir.Write("Acme.qel", "1234");
    dir.Write("Société.QEL", "");
    dir.Write("notes.txt", "");
    dir.Write("Alpha.0/x", "");
    EXPECT_EQ(Found(dir.Family("*.qel")), (std::set<std::string>{"Acme.qel", "Société.QEL"}));
    // The file x inside Alpha.0 is not expected, as a search stays in one directory.
    EXPECT_EQ(Found(dir.Family("*")),
              (std::set<std::string>{"Acme.qel", "Société.QEL", "notes.txt", "Alpha.0/"}));
    EXPECT_EQ(Found(dir.Family() + "\\" + Chaine::FromUtf8("SOCIÉTÉ.*")),
              std::set<std::string>{"Société.QEL"});

    QelDirectorySearch search;
    ASSERT_TRUE(search.FindFirst(dir.Family("acme.QEL")));
    EXPECT_EQ(search.Current().size, 4);
    EXPECT_GT(search.Current().modifiedSeconds, 0);
    // The pattern has no wildcard and one match, so the second step ends the search with its own
    // code, not with "file not found".
    EXPECT_FALSE(search.FindNext());
    EXPECT_EQ(QelGetLastError(), ERROR_NO_MORE_FILES);
}

TEST(QelDirectorySearch, ReportsNothingFoundAndMissingDirectories) {
    TempDir dir;
    QelDirectorySearch search;
    EXPECT_FALSE(search.FindFirst(dir.Family("*.qel")));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing directory is told apart from an existing one without matches by its code.
    EXPECT_FALSE(search.FindFirst(dir.Family("missing\\*")));
    EXPECT_EQ(QelGetLastError(), ERROR_PATH_NOT_FOUND);
    // After a failed FindFirst there is no search to continue, and FindNext must simply return
    // false.
    EXPECT_FALSE(search.FindNext());
}
