#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/QelPath.h"
#include "platform/CodePage.h"
#include "platform/NativePath.h"
#include "tests/support/TempDir.h"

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
