// QelFolder as a designation and its descriptor's [General] keys, on real descriptor files.

#include <gtest/gtest.h>

#include <string>

#include "folder/CInfosCore.h"
#include "folder/QelFolder.h"
#include "folder/sInfos.h"
#include "outside/btrieve/Btrieve.h"
#include "support/TempDir.h"

namespace {

// Checks how a folder derives paths from its descriptor's path, and how it reads and writes the
// [General] keys. Tests of the keys write a short INI text to a temporary directory, then compare
// getters with that text, or setters with the raw file. Asking for the company name where no
// record file exists is the usual way here to leave a non-zero last error, which later calls must
// then clear or copy. The country test also creates the company record, because that setter writes
// to both places.
TEST(QelFolderPaths, MakeIniPath) {
    struct Case {
        const char* dir;
        const char* ext;
        const char* expected;  // null: returns 0, out untouched
    };
    // One trailing separator is set aside, the last component is repeated as the file name, and a
    // dot is added unless the extension brings one. "C:\Data\Acme\\" still ends in a backslash
    // after that, so its name part is empty and only ".qel" follows. A directory given without a
    // trailing separator is joined with a backslash, even when it uses "/".
    const Case cases[] = {
        {"C:\\Data\\Acme\\", "qel", "C:\\Data\\Acme\\Acme.qel"},
        {"C:\\Data\\Acme", ".qel", "C:\\Data\\Acme\\Acme.qel"},
        {"Acme", "qel", "Acme\\Acme.qel"},
        {"C:\\Data\\Acme", "", "C:\\Data\\Acme\\Acme."},
        {"C:\\Data\\Acme\\\\", "qel", "C:\\Data\\Acme\\.qel"},  // only one backslash goes
        {"/data/acme/", "qel", "/data/acme/acme.qel"},          // "/" is the separator here
        {"/data/acme//", "qel", "/data/acme/.qel"},             // only one goes
        {"/", "qel", "/.qel"},                                  // the root stays itself
        {"/data/acme", "qel", "/data/acme\\acme.qel"},
        {"C:", "qel", "C:.qel"},
        {"\\\\srv\\share", "qel", "\\\\srv\\share\\share.qel"},  // a share is named too
        {"\\\\srv\\share\\", ".qel", "\\\\srv\\share\\share.qel"},
        {"", "qel", nullptr},
        {nullptr, "qel", nullptr},
    };
    for (const Case& c : cases) {
        // The preset text shows whether a refused call wrote to its output.
        Chaine out = "untouched";
        EXPECT_EQ(QelFolder::MakeIniPath(c.dir, c.ext, out), c.expected ? 1 : 0) << (c.dir ? c.dir : "null");
        EXPECT_EQ(out, c.expected ? c.expected : "untouched") << (c.dir ? c.dir : "null");
    }
}

TEST(QelFolderPaths, FolderDirectoryAndRecordPath) {
    Chaine dir = "untouched", infos = "untouched";
    QelFolder acme("C:\\Data\\Acme\\Acme.qel");
    EXPECT_EQ(acme.GetFolderDirPath(dir), 1);
    // The trailing backslash is kept, so a file name can be appended directly.
    EXPECT_EQ(dir, "C:\\Data\\Acme\\");
    EXPECT_EQ(acme.GetInfosPath(infos), 1);
    EXPECT_EQ(infos, "C:\\Data\\Acme\\Infos.btr");

    QelFolder bare("Acme.qel");
    // A path without a directory part still succeeds: the directory is empty and the record path
    // stays relative.
    EXPECT_EQ(bare.GetFolderDirPath(dir), 1);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(bare.GetInfosPath(infos), 1);
    EXPECT_EQ(infos, "Infos.btr");

    // Without a path both calls return 0 and must not touch their outputs, so the outputs are
    // preset again.
    dir = infos = "untouched";
    QelFolder none;
    EXPECT_EQ(none.GetFolderDirPath(dir), 0);
    EXPECT_EQ(none.GetInfosPath(infos), 0);
    EXPECT_EQ(dir, "untouched");
    EXPECT_EQ(infos, "untouched");
    EXPECT_STREQ(none.GetIniPath(), "");
}

TEST(QelFolderPaths, OpenAndCloseOnlySetThePathAndTheLastError) {
    TempDir dir;
    QelFolder folder(dir.Family("Acme/Acme.qel"));
    Chaine name;
    EXPECT_EQ(folder.GetRaisonSociale(name), 0);  // no record file: the engine's status
    EXPECT_EQ(folder.GetLastError(), B_FILE_NOT_FOUND);
    // A null path keeps the current one and still clears the last error left by the failed read.
    EXPECT_EQ(folder.Open(nullptr), 1);
    EXPECT_EQ(folder.GetLastError(), 0);
    EXPECT_EQ(Chaine(folder.GetIniPath()), dir.Family("Acme/Acme.qel"));
    folder.GetRaisonSociale(name);
    // Close clears the error only; the path survives, so the object can still be used.
    folder.Close();
    EXPECT_EQ(folder.GetLastError(), 0);
    EXPECT_EQ(Chaine(folder.GetIniPath()), dir.Family("Acme/Acme.qel"));
    // Open does not need the file to exist.
    EXPECT_EQ(folder.Open("C:\\Other\\Other.qel"), 1);
    Chaine path;
    EXPECT_EQ(folder.GetIniPath(path), 1);
    EXPECT_EQ(path, "C:\\Other\\Other.qel");

    QelFolder copy = folder;  // a copy carries the path and the last error
    // Fails again for want of a record file, so the assignment below has an error to carry over.
    folder.GetRaisonSociale(name);
    QelFolder assigned;
    assigned = folder;
    EXPECT_EQ(assigned.GetLastError(), folder.GetLastError());
    EXPECT_EQ(Chaine(copy.GetIniPath()), "C:\\Other\\Other.qel");
}

class QelFolderDescriptor : public ::testing::Test {
protected:
    // A descriptor with these [General] lines.
    QelFolder With(const std::string& general) {
        // Each call overwrites the same file, so a folder returned by an earlier call now names
        // the new text. Finish with one folder before asking for the next.
        m_dir.Write("Acme/Acme.qel", "[General]\r\n" + general);
        return QelFolder(m_dir.Family("Acme/Acme.qel"));
    }
    // The directory is never created, which separates "no descriptor" from "a descriptor without
    // the key"; the two have different defaults.
    QelFolder Missing() { return QelFolder(m_dir.Family("Nowhere/Nowhere.qel")); }
    std::string Text() { return m_dir.Read("Acme/Acme.qel"); }

    TempDir m_dir;
};

TEST_F(QelFolderDescriptor, NumbersAndTheirDefaults) {
    // Minor 65537 is 65536 + 1, so only 1 is left in 16 bits.
    QelFolder full = With("Application=Alpha\r\nMajor=7\r\nMinor=65537\r\nDemo=0\r\nDBFormat=9\r\n");
    EXPECT_EQ(full.GetMajorVersion(), 7);
    EXPECT_EQ(full.GetMinorVersion(), 1);  // unsigned 16 bits
    EXPECT_EQ(full.IsDemo(), 0);
    EXPECT_EQ(full.GetDBFormatVersion(), 9u);
    Chaine software = "untouched";
    EXPECT_EQ(full.GetSoftware(software), 1);
    EXPECT_EQ(software, "Alpha");

    QelFolder empty = With("");
    EXPECT_EQ(empty.GetMajorVersion(), 0);
    EXPECT_EQ(empty.GetMinorVersion(), 0);
    EXPECT_EQ(empty.IsDemo(), 1);  // without "Demo" a folder counts as a demonstration folder
    EXPECT_EQ(empty.GetDBFormatVersion(), 6u);
    EXPECT_EQ(empty.GetQelKey(), 0u);
    // When the descriptor exists but lacks the key, the output is emptied. When there is no
    // descriptor, as further down, it is left untouched.
    EXPECT_EQ(empty.GetSoftware(software), 0);
    EXPECT_EQ(software, "");

    QelFolder missing = Missing();
    EXPECT_EQ(missing.GetMajorVersion(), 0);
    // The default of 1 for "Demo" applies only when there is a descriptor to read; without one the
    // answer is 0.
    EXPECT_EQ(missing.IsDemo(), 0);
    EXPECT_EQ(missing.GetQelKey(), 0u);
    EXPECT_EQ(missing.GetDBFormatVersion(), 6u);
    software = "untouched";
    EXPECT_EQ(missing.GetSoftware(software), 0);
    EXPECT_EQ(software, "untouched");
    EXPECT_EQ(QelFolder().IsDemo(), 0);

    // A directory is no descriptor.
    m_dir.Write("Dir.qel/file", "");
    EXPECT_EQ(QelFolder(m_dir.Family("Dir.qel")).GetDBFormatVersion(), 6u);
}

// Every getter resets the last error, also when it finds no descriptor to read.
TEST_F(QelFolderDescriptor, GettersResetTheLastError) {
    using Getter = void (*)(const QelFolder&);
    // The lambdas capture nothing, so they convert to plain function pointers and can share one
    // array. A new getter that must reset the error can be added here.
    const Getter getters[] = {
        [](const QelFolder& f) { f.GetMajorVersion(); },
        [](const QelFolder& f) { f.GetMinorVersion(); },
        [](const QelFolder& f) { f.IsDemo(); },
        [](const QelFolder& f) { f.GetQelKey(); },
        [](const QelFolder& f) { f.GetDBFormatVersion(); },
        [](const QelFolder& f) { f.GetCountry(); },
        [](const QelFolder& f) { f.GetCountry(true); },
        [](const QelFolder& f) {
            Chaine software;
            f.GetSoftware(software);
        },
        [](const QelFolder& f) { f.GetLastCloseDate(); },
    };
    // Covers a readable descriptor, a path with no file and an empty path, since a getter may
    // return early on the last two.
    for (const QelFolder& folder : {With("Demo=0\r\n"), Missing(), QelFolder()}) {
        int index = 0;
        for (const Getter getter : getters) {
            Chaine name;
            folder.GetRaisonSociale(name);  // no record file: the engine's status
            // Without an error in place beforehand, the check after the getter would pass without
            // proving a reset.
            ASSERT_NE(folder.GetLastError(), 0);
            getter(folder);
            EXPECT_EQ(folder.GetLastError(), 0) << "getter " << index << " on " << folder.GetIniPath();
            ++index;
        }
    }
}

TEST_F(QelFolderDescriptor, KeyAndFormatVersionWrites) {
    QelFolder folder = With("Application=Alpha\r\n");
    EXPECT_NE(folder.SetQelKey(0x00AB00CD00EF0012ULL), 0);
    EXPECT_EQ(folder.GetQelKey(), 0x00AB00CD00EF0012ULL);
    // The key is stored as 16 hexadecimal digits; the zeros at the front and inside this value
    // show that padding is kept.
    EXPECT_NE(Text().find("QelKey=00AB00CD00EF0012"), std::string::npos);
    EXPECT_TRUE(folder.SetDBFormatVersion(12));
    EXPECT_EQ(folder.GetDBFormatVersion(), 12u);
    EXPECT_NE(Text().find("DBFormat=12"), std::string::npos);
    EXPECT_NE(Text().find("Application=Alpha"), std::string::npos);  // the other keys stay

    QelFolder missing = Missing();
    // A write to a missing descriptor fails and must not create its directory as a side effect.
    EXPECT_FALSE(missing.SetDBFormatVersion(12));
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "Nowhere"));
}

TEST_F(QelFolderDescriptor, CountryAndItsNormalisation) {
    struct Case {
        const char* stored;  // null: no key
        const char* normalised;
    };
    // Hexadecimal codes match in either case and without their leading zero, so "040C", "040c" and
    // "40C" all give "FR". A two-letter code passes through, and an empty or absent value falls
    // back to "FR".
    const Case cases[] = {
        {"040C", "FR"}, {"040c", "FR"}, {"40C", "FR"},   {"1801", "MA"},
        {"BE", "BE"},   {"", "FR"},     {nullptr, "FR"},
    };
    for (const Case& c : cases) {
        QelFolder folder = With(c.stored ? std::string("Country=") + c.stored + "\r\n" : "");
        EXPECT_EQ(folder.GetCountry(), c.normalised) << (c.stored ? c.stored : "no key");
        // Passing true returns the stored text as it stands, with no fallback.
        EXPECT_EQ(folder.GetCountry(true), c.stored ? c.stored : "") << (c.stored ? c.stored : "no key");
    }
    EXPECT_EQ(Missing().GetCountry(), "FR");
    EXPECT_EQ(Missing().GetCountry(true), "");
}

TEST_F(QelFolderDescriptor, DateValues) {
    struct Case {
        const char* stored;  // null: no key
        sDate date;
        bool timeRead;
    };
    // The date needs two-digit days and months, so "7/3/2011" gives a zero date. The time is taken
    // only when complete: "18:05" alone leaves it unread although the date is kept. Values are not
    // range-checked: day 99 comes back as 99, and year 99999 wraps to 99999 - 65536 = 34463.
    const Case cases[] = {
        {"07/03/2011 - 18:05:09", {7, 3, 2011}, true},
        {"07/03/2011", {7, 3, 2011}, false},
        {"07/03/2011 - 18:05", {7, 3, 2011}, false},
        {"7/3/2011", {}, false},
        {"garbage", {}, false},
        {"99/99/99999 - 99:99:9", {99, 99, static_cast<std::uint16_t>(99999)}, false},  // 16 bits
        {nullptr, {}, false},
    };
    for (const Case& c : cases) {
        QelFolder folder = With(c.stored ? std::string("LastBackup=") + c.stored + "\r\n" : "");
        // Odd starting values show whether the time was written; when it cannot be read, the
        // caller's values must stay.
        sTime time{55, 1, 2, 3};
        const sDate date = folder.GetLastBackupDate(&time);
        const char* what = c.stored ? c.stored : "no key";
        EXPECT_EQ(date, c.date) << what;
        if (c.timeRead) {
            // The stored text has no hundredths, so a successful read sets them to 0 instead of
            // keeping the 55.
            EXPECT_EQ(time.hundredths, 0) << what;
        } else {
            EXPECT_EQ(time, (sTime{55, 1, 2, 3})) << what;
        }
    }
    QelFolder folder = With("LastBackup=07/03/2011 - 18:05:09\r\n");
    sTime time;
    folder.GetLastBackupDate(&time);
    // The fields run from hundredths up to the hour, so 18:05:09 is {0, 9, 5, 18}.
    EXPECT_EQ(time, (sTime{0, 9, 5, 18}));
    EXPECT_EQ(folder.GetLastBackupDate(), (sDate{7, 3, 2011}));
    EXPECT_TRUE(Missing().GetLastOpenDate(&time).IsZero());
}

TEST_F(QelFolderDescriptor, DateWrites) {
    QelFolder folder = With("");
    // The 42 hundredths are lost in the text, which stops at seconds.
    folder.SetLastOpenDate(sDate{7, 3, 2011}, sTime{42, 9, 5, 18});
    EXPECT_NE(Text().find("LastOpen=07/03/2011 - 18:05:09\r\n"), std::string::npos);
    // The year is padded to four digits, so 999 is written as 0999.
    folder.SetLastBackupDate(sDate{1, 12, 999}, sTime{});
    EXPECT_NE(Text().find("LastBackup=01/12/0999 - 00:00:00"), std::string::npos);

    // The day is taken before and after the write, as midnight may fall in between.
    const sDate before = sDate::Today();
    folder.SetLastCloseDate();
    sTime time;
    const sDate date = folder.GetLastCloseDate(&time);
    const sTime now = sTime::Now();
    EXPECT_TRUE(date == before || date == sDate::Today());
    const int seconds = (now.hour * 60 + now.minute) * 60 + now.second;
    const int stored = (time.hour * 60 + time.minute) * 60 + time.second;
    // For example, stored at 23:59:59 (86399) and read at 00:00:01 (1): 1 - 86399 + 86400 = 2
    // seconds.
    const int elapsed = (seconds - stored + 86400) % 86400;  // also across midnight
    EXPECT_LE(elapsed, 2);
    EXPECT_EQ(time.hundredths, 0);
}

// SetCountry also writes the company record's country field.
TEST_F(QelFolderDescriptor, CountryWriteReachesTheRecord) {
    QelFolder folder = With("Country=FR\r\n");
    sInfos infos{};
    std::strcpy(infos.raisonSociale, "Acme");
    std::strcpy(infos.pays, "FR");
    // The record must exist before SetCountry is called, or only the descriptor would change.
    ASSERT_EQ(folder.CreateInfos(&infos), 0);
    folder.SetCountry("BEL");
    EXPECT_EQ(folder.GetLastError(), 0);
    EXPECT_EQ(folder.GetCountry(true), "BEL");
    sInfos read;
    ASSERT_EQ(folder.ReadInfos(&read), 0);
    // The descriptor keeps "BEL" whole, but the record takes two letters and a terminator. Three
    // bytes are compared so that the terminator is checked too.
    EXPECT_EQ(std::string(read.pays, 3), std::string("BE\0", 3));
    // A shorter code must also clear the second letter, or the "E" of "BE" would remain after the
    // "M".
    folder.SetCountry("M");
    ASSERT_EQ(folder.ReadInfos(&read), 0);
    EXPECT_EQ(std::string(read.pays, 3), std::string("M\0\0", 3));

    QelFolder noRecord(m_dir.Family("Other/Other.qel"));
    m_dir.Write("Other/Other.qel", "[General]\r\n");
    noRecord.SetCountry("DE");
    // The missing record is reported, yet the descriptor is still updated. The error is read first
    // because GetCountry resets it.
    EXPECT_EQ(noRecord.GetLastError(), B_FILE_NOT_FOUND);
    EXPECT_EQ(noRecord.GetCountry(), "DE");
}

}  // namespace
