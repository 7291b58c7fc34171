// Writing through the profile functions and the file's own section and line operations: the
// resulting bytes, and every byte the write does not touch kept.

#include <gtest/gtest.h>

#include <string>

#include "tests/rizar32/IniFixture.h"

namespace {

// Load here fixes the fixture's readOnly flag to false and hides the two-argument version, so a
// test that needs a read-only file opens m_ini itself.
class IniWrite : public IniFixture {
protected:
    QelIniFile& Load(std::string_view content) { return IniFixture::Load(content, false); }
};

// One profile write with the exact file bytes before and after it. A null key or value is
// meaningful (it asks for a deletion), which is why the fields are plain pointers. `what` only
// labels a failure.
struct WriteCase {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// Each row fixes one placement or line-end rule. A new key goes right after the last key, not at
// the end of the section: with "a=1", ";c" and a blank line, "b=2" lands between "a=1" and ";c". A
// replaced key keeps the name and line end found in the file, while spaces around "=" are lost, so
// "Key = old" becomes "Key=new".
const WriteCase kWriteCases[] = {
    {"new key after the last key, comment stays after it", "[s]\r\na=1\r\n;c\r\n\r\n[t]\r\n", "s", "b", "2",
     "[s]\r\na=1\r\nb=2\r\n;c\r\n\r\n[t]\r\n"},
    {"replaced in place, file's casing and line end kept", "[S]\nKey = old\n;c\n", "s", "KEY", "new",
     "[S]\nKey=new\n;c\n"},
    {"a rewritten last line gets its line end", "[s]\r\nk=v", "s", "k", "w", "[s]\r\nk=w\r\n"},
    {"new section at the end, no blank line, line end added", "[s]\r\na=1", "t", "k", "v",
     "[s]\r\na=1\r\n[t]\r\nk=v\r\n"},
    {"key of an empty section right after its header", "[s]\r\n;c\r\n[t]\r\n", "s", "k", "v",
     "[s]\r\nk=v\r\n;c\r\n[t]\r\n"},
    {"null value deletes the key, the section stays", "[s]\r\na=1\r\n", "s", "a", nullptr, "[s]\r\n"},
    {"deleting a missing key changes nothing", "[s]\r\na=1\n", "s", "b", nullptr, "[s]\r\na=1\n"},
    {"null key deletes the section, comments stay", "[a]\r\nx=1\r\n;keep\r\n\r\n[b]\r\ny=2\r\n", "a", nullptr,
     "ignored", ";keep\r\n[b]\r\ny=2\r\n"},
    {"empty key and value empty the section", "[s]\r\n;c\r\na=1\r\nline\r\n[t]\r\nb=2\r\n", "s", "", "",
     "[s]\r\n;c\r\n[t]\r\nb=2\r\n"},
    {"empty key with a value", "[s]\r\n", "s", "", "x", "[s]\r\n=x\r\n"},
    {"value written as given", "", "s", "k", " \"q\" ", "[s]\r\nk= \"q\" \r\n"},
    {"surrounding spaces of names dropped", "", " s\t", " k ", "v", "[s]\r\nk=v\r\n"},
    {"keys before the first section untouched", "k=0\r\n[s]\r\n", "s", "k", "1", "k=0\r\n[s]\r\nk=1\r\n"},
    {"a last line elsewhere gets its line end", "[s]\r\nk=1\r\n[t]\r\nz=2", "s", "k", "3",
     "[s]\r\nk=3\r\n[t]\r\nz=2\r\n"},
    {"a last comment gets its line end", "[s]\r\nk=1\r\n;end", "s", "j", "2",
     "[s]\r\nk=1\r\nj=2\r\n;end\r\n"},
    {"a last line with LF keeps it", "[s]\nk=1\n", "s", "k", "2", "[s]\nk=2\n"},
};

TEST_F(IniWrite, TableOfCases) {
    for (const WriteCase& c : kWriteCases) {
        // Load rewrites t.ini and opens it again in the same m_ini. This works from row to row
        // because Saved() has closed the file at the end of the previous one.
        QelIniFile& ini = Load(c.before);
        // The result is 1 for every row, including the one that deletes a key that is not there.
        EXPECT_EQ(ini.WritePrivateProfileStringA(c.section, c.key, c.value, ""), 1) << c.what;
        EXPECT_EQ(Saved(), c.after) << c.what;
    }
}

// key3 is written after App2 exists and must still join App1's keys, so a write finds its section
// by name and does not append to the file.
TEST_F(IniWrite, BuildUpAsWindowsDoes) {
    m_dir.Write("t.ini", "");
    ASSERT_TRUE(m_ini.Open(m_dir.Family("t.ini"), false, false));
    m_ini.WritePrivateProfileStringA("App1", "key1", "string1");
    m_ini.WritePrivateProfileStringA("App1", "key2", "string2");
    m_ini.WritePrivateProfileStringA("App2", "key4", "string4");
    m_ini.WritePrivateProfileStringA("App1", "key3", "string3");
    // This looks at the text in memory while the file is still open; the check at the end goes
    // through Saved() and reads the disk.
    EXPECT_EQ(m_ini.Text().Serialize(),
              "[App1]\r\nkey1=string1\r\nkey2=string2\r\nkey3=string3\r\n"
              "[App2]\r\nkey4=string4\r\n");
    // A null value takes out key2 alone, while a null key takes out App2 with its header.
    m_ini.WritePrivateProfileStringA("App1", "key2", nullptr);
    m_ini.WritePrivateProfileStringA("App2", nullptr, nullptr);
    EXPECT_EQ(Saved(), "[App1]\r\nkey1=string1\r\nkey3=string3\r\n");
}

// A text that would read back as something other than one key of one section is refused with 0,
// and the file must not change by a byte.
TEST_F(IniWrite, StructureChangingTextsAreRefused) {
    const std::string before = "[s]\r\nk=1\r\n";
    QelIniFile& ini = Load(before);
    EXPECT_EQ(ini.WritePrivateProfileStringA(nullptr, "k", "v"), 0);
    // Written as given, this value would end its line and add a section "evil" with a key of its
    // own.
    EXPECT_EQ(ini.WritePrivateProfileStringA("s", "k", "a\r\n[evil]\r\nx=y"), 0);
    EXPECT_EQ(ini.WritePrivateProfileStringA("s", "k", "a\nb"), 0);
    // On reading, "a=b=v" would split at the first "=" into key "a" and value "b=v". In the same
    // way ";k" would start a comment and "[k" a section header.
    EXPECT_EQ(ini.WritePrivateProfileStringA("s", "a=b", "v"), 0);
    EXPECT_EQ(ini.WritePrivateProfileStringA("s", ";k", "v"), 0);
    EXPECT_EQ(ini.WritePrivateProfileStringA("s", "[k", "v"), 0);
    EXPECT_EQ(ini.WritePrivateProfileStringA("s]x", "k", "v"), 0);
    EXPECT_EQ(ini.WritePrivateProfileStringA("s\nt", "k", "v"), 0);
    // ManageLines handles whole lines that are not keys, so a line with "=" and an empty line are
    // refused too.
    EXPECT_FALSE(ini.ManageLines("s", "a=b", true));
    EXPECT_FALSE(ini.ManageLines("s", "", true));
    // A refused call must not even mark the file as modified. This has to be asked before Saved(),
    // which closes the file.
    EXPECT_FALSE(ini.IsModified());
    EXPECT_EQ(Saved(), before);
}

// The second argument of Open makes the file read-only. Writes then report failure, but reading
// and closing still succeed and the bytes on disk stay the same.
TEST_F(IniWrite, ReadOnlyFileRefusesEveryWrite) {
    m_dir.Write("t.ini", "[s]\r\nk=1\r\n[Scenario]\r\n");
    ASSERT_TRUE(m_ini.Open(m_dir.Family("t.ini"), true, false));
    EXPECT_EQ(m_ini.WritePrivateProfileStringA("s", "k", "2"), 0);
    EXPECT_FALSE(m_ini.ManageLines("s", "line", true));
    EXPECT_FALSE(m_ini.RemoveSection("Scenario"));
    EXPECT_TRUE(m_ini.RemoveSection("Missing"));  // nothing to remove
    EXPECT_EQ(m_ini.GetPrivateProfileIntA("s", "k", 0), 1u);
    EXPECT_TRUE(m_ini.Close());
    EXPECT_EQ(m_dir.Read("t.ini"), "[s]\r\nk=1\r\n[Scenario]\r\n");
}

// The last argument adds the line when true and removes it when false, and lines are compared
// without regard to case. Here "B.DAT" adds nothing beside "b.dat", whose first spelling stays,
// and "a.DAT" removes "A.dat".
TEST_F(IniWrite, ManageLines) {
    QelIniFile& ini = Load("[CommonInclude]\r\nA.dat\r\n");
    EXPECT_TRUE(ini.ManageLines("CommonInclude", "b.dat", true));
    EXPECT_TRUE(ini.ManageLines("CommonInclude", "B.DAT", true));  // already there: kept once
    EXPECT_TRUE(ini.ManageLines("FolderInclude", "x", true));      // section made
    EXPECT_TRUE(ini.ManageLines("CommonInclude", "a.DAT", false));
    // Removing a line that is not there counts as success, since the wanted state already holds.
    EXPECT_TRUE(ini.ManageLines("CommonInclude", "absent", false));
    EXPECT_STREQ(ini.GetPrivateProfileStringA("CommonInclude", "b.dat", "DEF"), "DEF");  // not a key
    EXPECT_EQ(Saved(), "[CommonInclude]\r\nb.dat\r\n[FolderInclude]\r\nx\r\n");
}

// The two copies differ in case and have another section between them. Both must go, and [General]
// must keep its bytes.
TEST_F(IniWrite, RemoveSectionTakesEveryCopy) {
    QelIniFile& ini = Load("[Scenario]\r\na=1\r\n[General]\r\nk=v\r\n[scenario]\r\nb=2\r\n");
    EXPECT_TRUE(ini.RemoveSection("SCENARIO"));
    EXPECT_FALSE(ini.SectionExist("Scenario"));
    EXPECT_EQ(Saved(), "[General]\r\nk=v\r\n");
}

TEST_F(IniWrite, SectionCopiedFromAnotherFile) {
    m_dir.Write(
        "src.ini",
        "[General]\r\nk=src\r\n[Exercices]\r\n;years\r\n0=Ex 0\r\n1=\"Ex 1\"\r\n\r\n[Infos]\r\nN=1\r\n");
    QelIniFile source;
    ASSERT_TRUE(source.Open(m_dir.Family("src.ini"), true, false));
    // The source is opened read-only and reached through a const reference, so the copy must
    // manage with reading alone.
    const QelIniFile& constSource = source;

    QelIniFile& dest = Load("[EXERCICES]\r\n0=old\r\n9=gone\r\n\r\n[General]\r\nk=dest\r\n");
    // The assignment replaces the body of the section but keeps the destination's header line
    // "[EXERCICES]". Key 9 disappears, and the comment and the quotes of "Ex 1" come over
    // unchanged.
    dest.Section("Exercices") = constSource.Section("Exercices");
    // The destination has no "Infos", so the section is added at the end; a section the source
    // lacks gives false.
    EXPECT_TRUE(dest.CopySection(source, "Infos"));
    EXPECT_FALSE(dest.CopySection(source, "Missing"));
    // The default -1 comes back as an unsigned 32-bit number, 4294967295, which shows that key 9
    // is gone.
    EXPECT_EQ(dest.GetPrivateProfileIntA("Exercices", "9", -1), 4294967295u);
    EXPECT_EQ(Saved(),
              "[EXERCICES]\r\n;years\r\n0=Ex 0\r\n1=\"Ex 1\"\r\n\r\n[General]\r\nk=dest\r\n"
              "[Infos]\r\nN=1\r\n");
}

TEST_F(IniWrite, UntouchedBytesSurviveARewrite) {
    // The text mixes CRLF, LF and a lone CR, spaces around a value, an indented comment and a very
    // long line. Rebuilding lines from parsed keys would lose some of these.
    std::string original = "; header comment\r\n\r\n[General]\nA = 1 \n\t;x\r\nlong=";
    original += std::string(100000, 'v');
    original += "\r[Bin]\r\n";
    // CR and LF are left out because they would break the line. The loop starts at 1, and the zero
    // byte is pushed after it.
    for (int i = 1; i < 256; ++i) {
        if (i != '\r' && i != '\n') {
            original.push_back(static_cast<char>(i));
        }
    }
    original.push_back('\0');
    original += "\r\n\r\n[Last]\r\nk=v";  // no final line end
    QelIniFile& ini = Load(original);
    ASSERT_EQ(ini.WritePrivateProfileStringA("Last", "k", "w"), 1);
    ASSERT_EQ(ini.WritePrivateProfileStringA("New", "n", "1"), 1);
    // Only the tail may differ: the final "v" is cut off, "w" takes its place with the line end
    // that was missing, and the new section follows.
    std::string expected = original.substr(0, original.size() - 1) + "w\r\n[New]\r\nn=1\r\n";
    EXPECT_EQ(Saved(), expected);
}

}  // namespace
