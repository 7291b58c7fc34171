#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/QelPath.h"
#include "foundation/CodePage.h"
#include "platform/NativePath.h"
#include "platform/QelDirectorySearch.h"
#include "support/TempDir.h"
#include "platform/QelPathOnDisk.h"

namespace {

TEST(CodePage, EveryWindows1252ByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(CodePage::Utf8To1252(CodePage::Utf8From1252(all)), all);
    EXPECT_EQ(CodePage::Utf8From1252("\x80\xE9"), "\u20AC\u00E9");
}

TEST(CodePage, MalformedOrUnmappableUtf8BecomesQuestionMarks) {
    struct Case {
        const char* utf8;
        const char* cp1252;
    };
    for (const Case& c : {Case{"\u65E5\u672C", "??"},        // no Windows-1252 form
                          Case{"\xC0\xAF", "??"},            // an overlong "/"
                          Case{"\xE0\x80\xDC", "???"},       // an overlong "\"
                          Case{"\xED\xA0\x80", "???"},       // a surrogate
                          Case{"\xF4\x90\x80\x80", "????"},  // past U+10FFFF
                          Case{"a\xC3", "a?"},               // cut short
                          Case{"\xF0\x9F\x98\x80!", "?!"}}) {
        EXPECT_EQ(CodePage::Utf8To1252(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(CodePage, ExactConversionRefusesWhatDoesNotFitAndComposesFirst) {
    struct Case {
        const char* utf8;
        const char* cp1252;  // null: refused
    };
    for (const Case& c :
         {Case{"Acme 2024", "Acme 2024"}, Case{"Soci\u00E9t\u00E9 \u20AC", "Soci\xE9t\xE9 \x80"},
          Case{"Socie\u0301te\u0301", "Soci\xE9t\xE9"},  // decomposed
          Case{"\u0410\u0440\u0445\u0438\u0432", nullptr}, Case{"\u03A9mega", nullptr},
          Case{"e\u0301\u0302", nullptr},  // no single letter for both marks
          Case{"\xC0\xAF", nullptr},       // malformed
          Case{"a\xC3", nullptr}, Case{"\xF0\x9F\x98\x80", nullptr}}) {
        const auto got = CodePage::Utf8To1252Exact(c.utf8);
        if (c.cp1252 == nullptr) {
            EXPECT_FALSE(got.has_value()) << c.utf8;
        } else {
            EXPECT_EQ(got.value_or("<refused>"), c.cp1252) << c.utf8;
        }
        EXPECT_EQ(Chaine::FromUtf8Exact(c.utf8).has_value(), c.cp1252 != nullptr) << c.utf8;
    }
    EXPECT_EQ(CodePage::Utf8To1252("Socie\u0301te\u0301"), "Soci\xE9t\xE9");
}

TEST(NativePath, DecomposedNamesOnDiskAreFoundAndListedComposed) {
    TempDir dir;
    dir.Write("Socie\u0301te\u0301/Socie\u0301te\u0301.qel", "x");
    const Chaine composed = dir.Family() + "/Soci\xE9t\xE9";
    EXPECT_TRUE(QelPath::DirectoryExists(composed));
    EXPECT_TRUE(QelPath::FileExists(composed + "/SOCI\xC9T\xC9.QEL"));
    QelDirectorySearch search;
    ASSERT_TRUE(search.FindFirst(dir.Family() + "/*"));
    EXPECT_EQ(Chaine(search.Current().name), Chaine("Soci\xE9t\xE9"));
}

TEST(NativePath, UnmappableNamesNeverMatchAndExactCaseWins) {
    TempDir dir;
    dir.Write("\u65E5\u672C", "x");
    EXPECT_FALSE(QelPath::FileExists(dir.Family("??")));
    dir.Write("infos.btr", "lower");
    dir.Write("INFOS.BTR", "upper");
    EXPECT_EQ(NativePath::FindNoCase(dir.Path().string(), "INFOS.BTR"), "INFOS.BTR");
    EXPECT_EQ(NativePath::FindNoCase(dir.Path().string(), "infos.btr"), "infos.btr");
    EXPECT_FALSE(NativePath::FindNoCase(dir.Path().string(), "Infos.Btr").empty());
}

}  // namespace

namespace {

TEST(NativePath, DrivesAndSharesHaveNoMappingHere) {
    TempDir dir;
    dir.Write("C:/Data/File.qel", "x");
    dir.Write("srv/share/File.qel", "x");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    EXPECT_FALSE(QelPath::FileExists("C:\\Data\\File.qel"));  // never the relative "C:" directory
    EXPECT_FALSE(QelPath::DirectoryExists("C:\\Data"));
    EXPECT_FALSE(QelPath::FileExists("\\\\srv\\share\\File.qel"));
    EXPECT_TRUE(QelPath::FileExists("srv\\share\\File.qel"));  // relative paths still work
    std::filesystem::current_path(previous);
    EXPECT_EQ(NativePath::ToNative("c:x"), "");
    EXPECT_TRUE(NativePath::HasNoMapping("\\\\srv"));
    EXPECT_FALSE(NativePath::HasNoMapping("/srv/x:y"));
}

}  // namespace
