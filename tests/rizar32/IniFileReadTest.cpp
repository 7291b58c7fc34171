// Reading an INI file the way the Windows profile functions do.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/rizar32/IniFixture.h"

namespace {

class IniRead : public IniFixture {
protected:
    QelIniFile& Load(std::string_view content) { return IniFixture::Load(content, true); }
};

struct ReadCase {
    const char* what;
    const char* content;
    const char* section;
    const char* key;
    const char* expected;  // "DEF" is the default
};

const ReadCase kReadCases[] = {
    {"plain", "[s]\r\nk=v\r\n", "s", "k", "v"},
    {"names ignore case", "[SeC]\r\nKeY=v", "sEc", "kEy", "v"},
    {"header with blanks and text after ]", "  [ sec\t]  junk\r\nk=1\r\n", "sec", "k", "1"},
    {"header without ]", "[sec\r\nk=1\r\n", "sec", "k", "1"},
    {"a line without [ is no header", "x[s]\r\nk=1\r\n", "s", "k", "DEF"},
    {"empty section name", "[]\r\nk=e\r\n", "", "k", "e"},
    {"keys before the first section", "k=0\r\n[s]\r\n", "s", "k", "DEF"},
    {"first section of a name wins", "[s]\r\nk=1\r\n[S]\r\nk=2\r\nj=3\r\n", "s", "k", "1"},
    {"later section of that name is not searched", "[s]\r\nk=1\r\n[S]\r\nj=3\r\n", "s", "j", "DEF"},
    {"first key wins", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
    {"comment", "[s]\r\n  ;k=1\r\n", "s", ";k", "DEF"},
    {"# is no comment", "[s]\r\n#k=1\r\n", "s", "#k", "1"},
    {"no end-of-line comment", "[s]\r\nk=a ; b\r\n", "s", "k", "a ; b"},
    {"a line without = is no key", "[s]\r\nk\r\n", "s", "k", "DEF"},
    {"empty key", "[s]\r\n=x\r\n", "s", "", "x"},
    {"blanks trimmed", "[s]\r\n \tk \v=  v w \t\r\n", "s", "k", "v w"},
    {"double quotes", "[s]\r\nk=\"v\"\r\n", "s", "k", "v"},
    {"single quotes", "[s]\r\nk= 'v' \r\n", "s", "k", "v"},
    {"blanks inside quotes", "[s]\r\nk=\" v \"\r\n", "s", "k", " v "},
    {"unmatched quotes", "[s]\r\nk=\"v'\r\n", "s", "k", "\"v'"},
    {"one quote", "[s]\r\nk=\"\r\n", "s", "k", "\""},
    {"only one pair removed", "[s]\r\nk=\"\"v\"\"\r\n", "s", "k", "\"v\""},
    {"empty value", "[s]\r\nk=\r\n", "s", "k", ""},
    {"value with =", "[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
    {"LF line ends", "[s]\nk=1\nj=2\n", "s", "j", "2"},
    {"CR line ends", "[s]\rk=1\rj=2", "s", "j", "2"},
    {"mixed line ends", "[s]\r\nk=1\rj=2\nl=3", "s", "l", "3"},
    {"no BOM handling", "\xEF\xBB\xBF[s]\r\nk=1\r\n", "s", "k", "DEF"},
    {"Windows-1252 names fold", "[\xE9t\xE9]\r\nk=1\r\n", "\xC9T\xC9", "k", "1"},
    {"i-acute does not fold", "[\xED]\r\nk=1\r\n", "\xCD", "k", "DEF"},
    {"missing section", "[s]\r\nk=1\r\n", "t", "k", "DEF"},
    {"names asked with surrounding blanks find the trimmed names", "[s]\r\nk=1\r\n", " s\t", " k ", "1"},
};

TEST_F(IniRead, TableOfCases) {
    for (const ReadCase& c : kReadCases) {
        QelIniFile& ini = Load(c.content);
        EXPECT_STREQ(ini.GetPrivateProfileStringA(c.section, c.key, "DEF", ""), c.expected) << c.what;
        char buffer[64];
        const unsigned n = ini.GetPrivateProfileStringA(c.section, c.key, "DEF", buffer, sizeof buffer, "");
        EXPECT_EQ(std::string(buffer, n), c.expected) << c.what;
    }
}

TEST_F(IniRead, DefaultsAndBuffers) {
    QelIniFile& ini = Load("[section1]\r\nname1=val1\r\nname4=a\r\n");
    char buf[32];
    EXPECT_EQ(ini.GetPrivateProfileStringA("s", "k", "default  ", buf, sizeof buf, ""), 7u);
    EXPECT_STREQ(buf, "default");
    EXPECT_EQ(ini.GetPrivateProfileStringA("s", "k", " one two ", buf, sizeof buf, ""), 8u);
    EXPECT_STREQ(buf, " one two");
    EXPECT_EQ(ini.GetPrivateProfileStringA("s", "k", nullptr, buf, sizeof buf, ""), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_STREQ(ini.GetPrivateProfileStringA("s", "k", nullptr, ""), "");

    std::strcpy(buf, "kumquat");
    EXPECT_EQ(ini.GetPrivateProfileStringA("section1", "name1", "default", buf, 0, ""), 0u);
    EXPECT_STREQ(buf, "kumquat");  // size 0 leaves the buffer alone
    EXPECT_EQ(ini.GetPrivateProfileStringA("section1", "name1", "default", buf, 4, ""), 3u);
    EXPECT_STREQ(buf, "val");
    EXPECT_EQ(ini.GetPrivateProfileStringA("section1", "name1", "default", buf, 5, ""), 4u);
    EXPECT_STREQ(buf, "val1");
    EXPECT_EQ(ini.GetPrivateProfileStringA("section1", "name4", "default", buf, 1, ""), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(ini.GetPrivateProfileStringA("section1", "nokey", "default", buf, 4, ""), 3u);
    EXPECT_STREQ(buf, "def");
}

TEST_F(IniRead, ListsOfSectionsAndKeys) {
    QelIniFile& ini = Load("[section1]\r\nname1=val1\r\nname2=\r\nname3\r\nname4=val4\r\n[section2]\r\n");
    char buf[100];
    EXPECT_EQ(ini.GetPrivateProfileStringA(nullptr, "name1", "default", buf, sizeof buf, ""), 18u);
    EXPECT_EQ(std::string(buf, 19), std::string("section1\0section2\0\0", 19));
    EXPECT_EQ(ini.GetPrivateProfileStringA(nullptr, "x", "default", buf, 16, ""), 14u);
    EXPECT_EQ(std::string(buf, 16), std::string("section1\0secti\0\0", 16));
    EXPECT_EQ(ini.GetPrivateProfileStringA("section1", nullptr, "default", buf, sizeof buf, ""), 18u);
    EXPECT_EQ(std::string(buf, 19), std::string("name1\0name2\0name4\0\0", 19));
    EXPECT_EQ(ini.GetPrivateProfileStringA("section1", nullptr, "default", buf, 16, ""), 14u);
    EXPECT_EQ(std::string(buf, 16), std::string("name1\0name2\0na\0\0", 16));
    // A list fits only with room for both final NULs beyond its last name.
    QelIniFile& three = Load("[ section1 ]\r\n[section2]\r\n[section3]\r\n");
    EXPECT_EQ(three.GetPrivateProfileStringA(nullptr, nullptr, "", buf, 29, ""), 27u);
    EXPECT_EQ(three.GetPrivateProfileStringA(nullptr, nullptr, "", buf, 28, ""), 26u);
    EXPECT_EQ(three.GetPrivateProfileStringA("section2", nullptr, "default", buf, sizeof buf, ""), 7u);
    EXPECT_STREQ(buf, "default");
}

TEST_F(IniRead, Integers) {
    struct IntCase {
        const char* value;  // null: no key
        int def;
        unsigned expected;
    };
    const IntCase cases[] = {
        {nullptr, -1, 4294967295u},
        {nullptr, 1, 1},
        {"-1", 1, 4294967295u},
        {"+1", -1, 1},
        {"4294967296", -1, 0},
        {"4294967297", -1, 1},
        {"-4294967297", 1, 4294967295u},
        {"42A94967297", -1, 42},
        {"B4294967297", 1, 0},
        {"", 7, 7},
        {"  12  ", 0, 12},
        {"\"34\"", 0, 34},
        {"0x10", 5, 0},
    };
    for (const IntCase& c : cases) {
        const std::string content = c.value ? std::string("[s]\r\nk=") + c.value + "\r\n" : "[s]\r\n";
        EXPECT_EQ(Load(content).GetPrivateProfileIntA("s", "k", c.def, ""), c.expected)
            << (c.value ? c.value : "(none)");
    }
    EXPECT_EQ(Load("[s]\r\n").GetPrivateProfileIntA(nullptr, "k", 9, ""), 9u);
}

TEST_F(IniRead, SectionNamesInFileOrderOnce) {
    QelIniFile& ini = Load("[General]\r\n[Exercices]\r\n[general]\r\n[Infos]\r\n");
    const std::vector<Chaine> names = ini.GetSectionNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[0], "General");
    EXPECT_STREQ(names[1], "Exercices");
    EXPECT_STREQ(names[2], "Infos");
    EXPECT_TRUE(ini.SectionExist("INFOS"));
    EXPECT_FALSE(ini.SectionExist("Scenario"));
}

TEST_F(IniRead, AnyBytesAreReadWithoutACrash) {
    std::string junk;
    for (int i = 0; i < 4096; ++i) {
        junk.push_back(static_cast<char>((i * 7919) & 0xFF));
    }
    junk += std::string(1 << 20, 'x');  // a very long line
    junk += std::string("\0[s]\0\r\nk=a\0b\r\n[t]\r\n=\0", 21);
    QelIniFile& ini = Load(junk);
    const Chaine v = ini.GetPrivateProfileStringA("t", "", "DEF", "");
    EXPECT_EQ(v.GetLength(), 1);  // the NUL after "="
    EXPECT_STREQ(ini.GetPrivateProfileStringA("s\0", "k", "DEF", ""), "DEF");
    EXPECT_EQ(ini.Text().Serialize(), junk);
}

}  // namespace
