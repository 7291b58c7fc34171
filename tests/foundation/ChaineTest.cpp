#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "foundation/CaseFolding.h"
#include "foundation/Chaine.h"

namespace {

TEST(Chaine, CopiesShareUntilTheFirstWrite) {
    Chaine a("abc");
    Chaine b = a;
    EXPECT_EQ(a.c_str(), b.c_str());
    b.SetAt(0, 'x');
    EXPECT_NE(a.c_str(), b.c_str());
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "xbc");
}

TEST(Chaine, EveryEmptyStringIsTheSameBlock) {
    Chaine a;
    Chaine b("");
    Chaine c(nullptr);
    Chaine d = Chaine("abc").Left(0);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.c_str(), c.c_str());
    EXPECT_EQ(a.c_str(), d.c_str());
    EXPECT_STREQ(a, "");
}

TEST(Chaine, PartsFollowTheirBounds) {
    const Chaine s("abcdef");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Left(0), "");
    EXPECT_EQ(s.Left(3), "abc");
    EXPECT_EQ(s.Left(99), "abcdef");
    EXPECT_EQ(s.Mid(-1), "");
    EXPECT_EQ(s.Mid(6), "");
    EXPECT_EQ(s.Mid(4), "ef");
    EXPECT_EQ(s.Mid(1, 2), "bc");
}

TEST(Chaine, JoinsParts) {
    EXPECT_EQ(Chaine::Concat({"ab", "", "c"}), "abc");
    EXPECT_EQ(Chaine::Concat({"", ""}).c_str(), Chaine().c_str()) << "the one empty block";
    const Chaine a("ab");
    EXPECT_EQ(a + "cd", "abcd");
    EXPECT_EQ(a + static_cast<const char*>(nullptr), "ab");
    EXPECT_EQ(Chaine() + "cd", "cd");
    EXPECT_EQ(a, "ab");
}

TEST(Chaine, EditsInPlace) {
    Chaine s("  a-b-c..  ");
    EXPECT_EQ(s.Replace('-', '+'), 2);
    EXPECT_EQ(s, "  a+b+c..  ");
    s.TrimLeft(' ').TrimRight(" .");
    EXPECT_EQ(s, "a+b+c");
    EXPECT_EQ(s.Replace("+", "<>"), 2);
    EXPECT_EQ(s, "a<>b<>c");
    EXPECT_EQ(s.RemoveOneOf("<>"), 4);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(s.FindOneOf("xc"), 2);
    EXPECT_EQ(s.Find('B', 0, true), 1);
    EXPECT_EQ(s.Find('B'), -1);
}

TEST(Chaine, BuffersAreWrittenOnlyWhenUnique) {
    const Chaine original("abc");
    Chaine copy = original;
    char* buffer = copy.GetBuffer(10);
    std::memcpy(buffer, "xyzzy", 6);
    copy.ReleaseBuffer();
    EXPECT_EQ(copy, "xyzzy");
    EXPECT_EQ(original, "abc");
    Chaine empty;
    std::memcpy(empty.GetBuffer(0), "", 1);
    empty.ReleaseBuffer();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(original.Find('c', -5), 2);
    EXPECT_EQ(original.FindOneOf("a", 3), -1);
    EXPECT_EQ(original.Find("c", 4), -1);
}

TEST(Chaine, FormatsLongTexts) {
    const Chaine s = Chaine::Format("%s-%d", std::string(1000, 'x').c_str(), 42);
    EXPECT_EQ(s.GetLength(), 1003);
    EXPECT_TRUE(s.EndsWith("-42"));
}

TEST(Chaine, WritesNumbersAsPrintfDoes) {
    for (const long long value : {0LL, 7LL, -1LL, 1000LL, LLONG_MAX, LLONG_MIN}) {
        EXPECT_EQ(Chaine::FromInt(value), Chaine::Format("%lld", value)) << value;
    }
}

TEST(Chaine, ConvertsToAndFromUtf8) {
    const Chaine s = Chaine::FromUtf8("Société € 😀");
    EXPECT_EQ(s, "Soci\xE9t\xE9 \x80 ?");
    EXPECT_EQ(Chaine("Soci\xE9t\xE9 \x80").ToUtf8(), "Société €");
}

TEST(Chaine, AppendingItsOwnBytesIsSafe) {
    Chaine s("abc");
    s += s;
    s += s.c_str() + 1;
    EXPECT_EQ(s, "abcabcbcabc");
}

struct NoCaseCase {
    const char* a;
    const char* b;
    int order;  // sign of the case-insensitive order
};

class ChaineNoCase : public testing::TestWithParam<NoCaseCase> {};

TEST_P(ChaineNoCase, OrdersFoldedBytesAsSigned) {
    const NoCaseCase& c = GetParam();
    const int r = CaseFolding::Compare(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(CaseFolding::Equals(c.a, c.b), c.order == 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ChaineNoCase,
                         testing::Values(NoCaseCase{"abc", "ABC", 0},
                                         NoCaseCase{"\xE9", "\xC9", 0},  // é equals É
                                         NoCaseCase{"\xED", "\xCD", 1},  // í is not Í
                                         NoCaseCase{"\xC9", "A", -1},    // É sorts before A
                                         NoCaseCase{"AB", "AB\xC9", 1},  // AB after ABÉ
                                         NoCaseCase{"AB", "ABC", -1},
                                         NoCaseCase{"\xFE", "\xDE", 1},  // þ folds to itself
                                         NoCaseCase{"", "", 0}));

TEST(Chaine, StartsWithIgnoringCase) {
    EXPECT_TRUE(Chaine("Alpha.0").StartsWithNoCase("ALPHA."));
    EXPECT_FALSE(Chaine("Alp").StartsWithNoCase("ALPHA"));
    EXPECT_TRUE(Chaine("x").StartsWithNoCase(""));
}

}  // namespace
