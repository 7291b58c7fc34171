// Folder keys and the file functions of the utility library.

#include <gtest/gtest.h>

#include <unordered_set>

#include "outside/rizar32/CQelKey.h"
#include "outside/rizar32/QelFileFunctions.h"
#include "platform/LastError.h"
#include "support/TempDir.h"

namespace {

// The text form is always 16 uppercase hex digits, padded with zeros. Parsing is looser: it takes
// lower case, fewer digits and blanks at the ends.
TEST(QelKey, Texts) {
    EXPECT_STREQ(CQelKey(0).GetText(), "0000000000000000");
    EXPECT_STREQ(CQelKey(0x1234ABCDull).GetText(), "000000001234ABCD");
    EXPECT_STREQ(CQelKey(~0ull).GetText(), "FFFFFFFFFFFFFFFF");
    struct Case {
        const char* text;
        std::uint64_t value;
    };
    // A text that is not a key gives 0, the same value as sixteen zeros. "12345678901234567" fails
    // because its 17 digits are one more than 64 bits can hold, and "12G4" is refused whole, not
    // read as 0x12.
    const Case cases[] = {
        {"000000001234ABCD", 0x1234ABCD},
        {"1234abcd", 0x1234ABCD},
        {" 00FF\t", 0xFF},
        {"FFFFFFFFFFFFFFFF", ~0ull},
        {"0000000000000000", 0},
        {"", 0},
        {"xyz", 0},
        {"12G4", 0},
        {"0x12", 0},
        {"12345678901234567", 0},
        {"-1", 0},
        {"12 34", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CQelKey(Chaine(c.text)).GetValue(), c.value) << c.text;
    }
    const CQelKey k(0xFEDCBA9876543210ull);
    EXPECT_EQ(CQelKey(k.GetText()).GetValue(), k.GetValue());
}

// 0 is also what an unreadable text parses to, so a generated key must never have that value.
TEST(QelKey, GeneratedKeysAreNeverZeroAndDiffer) {
    std::unordered_set<std::uint64_t> seen;
    for (int i = 0; i < 20000; ++i) {
        const CQelKey key = CQelKey::GenerateUniqueKey("qel", "Acme");
        ASSERT_NE(key.GetValue(), 0u);
        // insert reports false in `second` when the key was already in the set, so the first
        // duplicate stops the test.
        ASSERT_TRUE(seen.insert(key).second);
    }
    EXPECT_NE(CQelKey::GenerateUniqueKey(nullptr, nullptr).GetValue(), 0u);
}

TEST(FileFunctions, ExistenceTests) {
    TempDir dir;
    dir.Write("Acme/Acme.qel", "");
    EXPECT_NE(IsFileExist(dir.Family("Acme/Acme.qel")), 0);
    // Case and backslashes do not matter in the path, and a directory also counts as existing.
    EXPECT_NE(IsFileExist(dir.Family("acme\\ACME.qel")), 0);
    EXPECT_NE(IsFileExist(dir.Family("Acme")), 0);
    EXPECT_EQ(IsFileExist(dir.Family("Acme/none")), 0);
    EXPECT_EQ(IsFileExist(""), 0);
    EXPECT_EQ(IsFileExist(nullptr), 0);
    EXPECT_NE(IsDirectory(dir.Family("Acme")), 0);
    EXPECT_NE(IsDirectory(dir.Family("Acme/")), 0);
    EXPECT_EQ(IsDirectory(dir.Family("Acme/Acme.qel")), 0);
    EXPECT_EQ(IsDirectory(dir.Family("none")), 0);
}

// Flags 2 and 3 differ only in the lowest bit, which allows an existing target to be replaced.
TEST(FileFunctions, SafeMove) {
    TempDir dir;
    dir.Write("a.dat", "A");
    dir.Write("b.dat", "B");
    EXPECT_EQ(SafeMoveFileEx(dir.Family("a.dat"), dir.Family("b.dat"), 2), 0);  // no replace
    // 183 is ERROR_ALREADY_EXISTS; the target must still hold its own contents after the refusal.
    EXPECT_EQ(QelGetLastError(), 183u);
    EXPECT_EQ(dir.Read("b.dat"), "B");
    EXPECT_NE(SafeMoveFileEx(dir.Family("A.DAT"), dir.Family("b.dat"), 3), 0);
    EXPECT_EQ(dir.Read("b.dat"), "A");
    EXPECT_EQ(IsFileExist(dir.Family("a.dat")), 0);
    EXPECT_EQ(SafeMoveFileEx(dir.Family("a.dat"), dir.Family("c.dat"), 3), 0);
    // 2 is ERROR_FILE_NOT_FOUND: the source was moved away by the call before.
    EXPECT_EQ(QelGetLastError(), 2u);
    dir.Write("Alpha.0/x.dat", "x");
    EXPECT_NE(SafeMoveFileEx(dir.Family("Alpha.0"), dir.Family("Beta.0"), 3), 0);  // a directory
    EXPECT_EQ(dir.Read("Beta.0/x.dat"), "x");
}

}  // namespace
