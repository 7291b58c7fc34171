// The tool's backups: backup, need-backup, restore, and archives that must be refused.
#include <gmock/gmock.h>
#include <zip.h>

#include <fstream>
#include <tuple>

#include "platform/QelLeftovers.h"
#include "support/SmallDisk.h"
#include "tests/apps/ToolRunner.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// A zip file with the given entries (name -> contents).
void WriteZip(const fs::path& path, const std::map<std::string, std::string>& entries) {
    // ASSERT_* macros return from the function they stand in, so this helper must be void, and a
    // failure here ends the helper but not the test that called it. The test is still marked as
    // failed.
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, contents] : entries) {
        // The last argument 0 means that libzip neither copies nor frees the buffer. It reads the
        // bytes when the archive is closed, so the strings in `entries` must stay alive and
        // unchanged until zip_close.
        zip_source_t* source = zip_source_buffer(archive, contents.data(), contents.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    // The archive reaches the disk only here: the calls above just queue the entries. Without a
    // successful close there would be no file for the tool to read.
    ASSERT_EQ(zip_close(archive), 0);
}

// Makes the entry `name` of a zip file declare `size` bytes of contents, whatever it holds.
void DeclareSize(const fs::path& path, const std::string& name, std::uint32_t size) {
    // The whole archive is patched in memory and written back. The data and its compressed size
    // stay as they were, so only the declared size becomes wrong.
    std::string bytes = ReadFile(path);
    // Local headers hold the size at 22 and the name at 30, central ones at 24 and 46.
    for (const auto& [signature, sizeAt, nameAt] :
         {std::tuple{"PK\x03\x04", 22, 30}, std::tuple{"PK\x01\x02", 24, 46}}) {
        // Both headers of an entry are changed, so that the two declarations agree with each
        // other. Each step moves on by the four bytes of the signature, which keeps the search
        // from finding the same one again.
        for (std::size_t at = 0; (at = bytes.find(signature, at)) != std::string::npos; at += 4) {
            // Only name.size() bytes are compared, so `name` must not be the beginning of another
            // entry's name, or that entry would be patched too.
            if (bytes.compare(at + nameAt, name.size(), name) == 0) {
                for (int i = 0; i < 4; ++i) {
                    // Zip numbers are little-endian: the lowest byte goes first. A size of 1 is
                    // written as 01 00 00 00, and 0x100000 as 00 00 10 00.
                    bytes[at + sizeAt + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
                }
            }
        }
    }
    // The stream is a temporary, closed at the end of this statement, so a tool started afterwards
    // reads the complete file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Keeps the full paths as keys, so two parts compare equal only if both the names and the contents
// match. The prefix is plain text, not a path component: "Alpha.1" would also select "Alpha.10/x".
std::map<std::string, std::string> Below(const std::map<std::string, std::string>& tree,
                                         const std::string& prefix) {
    std::map<std::string, std::string> part;
    for (const auto& [path, contents] : tree) {
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // "starts with" test.
        if (path.rfind(prefix, 0) == 0) {
            part[path] = contents;
        }
    }
    return part;
}

}  // namespace

// The exit status is the answer: 0 when a backup is due, 1 when it is not.
TEST_F(ToolTest, NeedBackupFollowsTheDates) {
    // Martin was backed up after it was last closed; Dupont was closed since; Mueller never.
    EXPECT_EQ(Run({"need-backup", "samples/Martin", "--days", "1"}).status, 1);
    EXPECT_EQ(Run({"need-backup", "samples/Dupont", "--days", "30"}).status, 0);
    // Only the limit differs from the line before: Dupont is due at 30 days and no longer at 41.
    // The dates in the sample must keep it between the two.
    EXPECT_EQ(Run({"need-backup", "samples/Dupont", "--days", "41"}).status, 1);
    EXPECT_EQ(Run({"need-backup", "samples/Mueller"}).status, 0);
    // A limit of 0 switches the reminder off, even for the folder that was never backed up and is
    // due with the default limit.
    EXPECT_EQ(Run({"need-backup", "samples/Mueller", "--days", "0"}).status, 1);
    EXPECT_EQ(Run({"need-backup", "samples/Demo"}).status, 1);  // a demonstration folder
}

// A copy or move journal that cannot be read stops backup and restore of the folder, which
// name it and touch nothing; once it is dealt with, both go through.
TEST_F(ToolTest, BackupAndRestoreStopAtADamagedJournalOfTheFolder) {
    // Made before the journal is damaged, so that the restore below has a good archive and can
    // only fail because of the journal.
    ASSERT_EQ(Run({"backup", "samples/Dupont", "dupont.zip"}).status, 0);
    std::ofstream(Sample(".Dupont.qeljournal")) << "qeljournal 1\ncut short";
    const auto before = Tree(Sample("Dupont"));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"backup", "samples/Dupont", "again.zip"},
          std::vector<std::string>{"restore", "dupont.zip", "samples/Dupont", "--overwrite"}}) {
        const ToolResult r = Run(command);
        EXPECT_EQ(r.status, 3) << command[0] << r.err;  // failed
        EXPECT_THAT(r.err, HasSubstr(".Dupont.qeljournal")) << command[0];
        EXPECT_THAT(r.err, HasSubstr("endommagé")) << command[0];
    }
    // The refused backup must not leave an archive behind, not even an incomplete one.
    EXPECT_FALSE(fs::exists(Dir("again.zip")));
    EXPECT_EQ(Tree(Sample("Dupont")), before);
    EXPECT_TRUE(fs::exists(Sample(".Dupont.qeljournal")));
    // Removing the journal is the only change before the same two commands are run again, which
    // shows that nothing else was blocking them.
    fs::remove(Sample(".Dupont.qeljournal"));
    EXPECT_EQ(Run({"backup", "samples/Dupont", "again.zip"}).status, 0);
    EXPECT_EQ(Run({"restore", "dupont.zip", "samples/Dupont", "--overwrite"}).status, 0);
}

// The archive library is loaded when a backup first needs it: a broken one ends the tool as the
// dynamic loader would have at its start, before anything is written.
TEST_F(ToolTest, ABackupWithABrokenArchiveLibraryEndsAsTheLoaderWouldAndWritesNothing) {
    fs::create_directory(Dir("lib"));
    // LD_LIBRARY_PATH is searched before the system directories, so the loader meets this text
    // file under the library's name before the real library.
    std::ofstream(Dir("lib") / QEL_SONAME_ZIP) << "not a library";
    // Taken after the fake library is in place, so the comparison below shows only what the tool
    // itself wrote.
    const auto before = Tree(Dir());
    const ToolResult run = RunTool({"backup", "samples/Dupont", "dupont.zip"}, "", Dir(),
                                   {{"LD_LIBRARY_PATH", Dir("lib").string()}});
    // 127 is the status with which the dynamic loader ends a program whose libraries it cannot
    // load.
    EXPECT_EQ(run.status, 127);
    EXPECT_THAT(run.err, HasSubstr("error while loading shared libraries"));
    EXPECT_THAT(run.err, HasSubstr(QEL_SONAME_ZIP));
    EXPECT_EQ(Tree(Dir()), before);
    // The commands that need no archive work as before.
    EXPECT_EQ(
        RunTool({"info", "samples/Dupont"}, "", Dir(), {{"LD_LIBRARY_PATH", Dir("lib").string()}}).status, 0);
}

TEST_F(ToolTest, RestoreOfABackupGivesTheFiscalYearBackByteForByte) {
    ASSERT_EQ(Run({"backup", "samples/Dupont", "dupont.zip", "--exercice", "1"}).status, 0);
    EXPECT_TRUE(fs::exists(Dir("dupont.zip")));
    EXPECT_EQ(Run({"need-backup", "samples/Dupont", "--days", "1"}).status, 1);  // the date was recorded
    // The snapshot has to follow the backup, because the backup records its date and the folder is
    // compared with this state later.
    const auto original = Tree(Sample("Dupont"));

    // Into a new folder directory: the descriptor takes the directory's name.
    const ToolResult fresh = Run({"restore", "dupont.zip", "restored/Garage"});
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    const auto restored = Tree(Dir("restored/Garage"));
    // Only fiscal year 1 was asked for in the backup, so only Alpha.1 is compared as a whole.
    EXPECT_EQ(Below(restored, "Alpha.1"), Below(original, "Alpha.1"));
    EXPECT_EQ(restored.at("Infos.btr"), original.at("Infos.btr"));
    EXPECT_TRUE(restored.count("Garage.qel"));
    EXPECT_THAT(Run({"info", "restored/Garage"}).out, HasSubstr("Raison sociale : Garage Dupont SARL"));

    // Over the folder itself: refused without --overwrite, then the damage is undone.
    fs::remove(Sample("Dupont/Alpha.1/Modeles/Facture.txt"));
    // With the file removed above and the stray one below, this makes three kinds of damage:
    // missing, altered and extra. The comparison after the restore holds only if all three are
    // undone, so the fiscal year has to be replaced and not merely written over.
    std::ofstream(Sample("Dupont/Alpha.1/Ecritures.dat"), std::ios::binary) << "damaged";
    std::ofstream(Sample("Dupont/Alpha.1/Stray.tmp")) << "left over";
    const auto damaged = Tree(Sample("Dupont"));
    const ToolResult refused = Run({"restore", "dupont.zip", "samples/Dupont"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_THAT(refused.err, HasSubstr("--overwrite"));
    EXPECT_EQ(Tree(Sample("Dupont")), damaged);
    ASSERT_EQ(Run({"restore", "dupont.zip", "samples/Dupont", "--overwrite"}).status, 0);
    EXPECT_EQ(Below(Tree(Sample("Dupont")), "Alpha.1"), Below(original, "Alpha.1"));
    // Fiscal year 0 was not part of the backup, so the restore must leave it as it was.
    EXPECT_EQ(Tree(Sample("Dupont")).at("Alpha.0/Ecritures.dat"), original.at("Alpha.0/Ecritures.dat"));
    for (const auto& [path, contents] : Tree(Sample("Dupont"))) {
        EXPECT_FALSE(QelLeftovers::IsTemporaryName(fs::path(path).filename().string())) << path;
    }
}

TEST_F(ToolTest, RestoreRefusesArchivesThatWouldWriteElsewhere) {
    // A well-formed manifest with matching entries, so that the refusals below come from the one
    // entry added in each case.
    const std::string manifest =
        "[Backup]\r\nFormat=1\r\nMainFile=Evil.qel\r\nApplication=Alpha\r\nExercice=0\r\n";
    const std::map<std::string, std::string> base = {
        {"QelBackup.ini", manifest}, {"Evil.qel", "[General]\r\n"}, {"Alpha.0/Alpha.dic", "x"}};
    // The first four names try to leave the destination. The last one stays inside it, but the
    // manifest speaks of Alpha and fiscal year 0, and Other.0 is not that item.
    struct Case {
        const char* name;
        std::string entry;
    } cases[] = {
        {"parent", "../outside.txt"},       {"nested parent", "Alpha.0/../../outside.txt"},
        {"absolute", "/tmp/outside.txt"},   {"backslash", "Alpha.0\\..\\..\\outside.txt"},
        {"other item", "Other.0/file.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case. Otherwise the bad names would pile up and a later case could
        // be refused because of an earlier one.
        auto entries = base;
        entries[c.entry] = "payload";
        WriteZip(Dir("evil.zip"), entries);
        const ToolResult r = Run({"restore", "evil.zip", "target/Evil"});
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_THAT(r.err, HasSubstr("nom refusé"));
        // From target/Evil, "../outside.txt" would land in target/, so this also covers the parent
        // cases. It shows too that the names are checked before the destination is created.
        EXPECT_FALSE(fs::exists(Dir("target")));
        EXPECT_FALSE(fs::exists(Dir("outside.txt")));
    }
    // Entries that hold more than they declare: refused before they pass that size.
    auto entries = base;
    entries["Alpha.0/Big.dat"] = std::string(1 << 20, 'x');
    WriteZip(Dir("long.zip"), entries);
    // The entry really holds 1 MiB (1 << 20 bytes) but now declares a single byte.
    DeclareSize(Dir("long.zip"), "Alpha.0/Big.dat", 1);
    const ToolResult tooLong = Run({"restore", "long.zip", "target/Evil"});
    EXPECT_EQ(tooLong.status, 3);
    EXPECT_THAT(tooLong.err, HasSubstr("Archive illisible : Alpha.0/Big.dat"));
    EXPECT_FALSE(fs::exists(Dir("target")));
    // The same archive over an existing folder: here a failure must also leave the files already
    // there in place.
    ASSERT_EQ(Run({"restore", "long.zip", "samples/Dupont", "--overwrite"}).status, 3);
    for (const auto& [path, contents] : Tree(Sample("Dupont"))) {
        // A file of 1 MiB or more in the folder could only be the contents of Big.dat.
        EXPECT_LT(contents.size(), 1u << 20) << path;
        EXPECT_FALSE(QelLeftovers::IsTemporaryName(fs::path(path).filename().string())) << path;
    }
    EXPECT_TRUE(fs::exists(Sample("Dupont/Dupont.qel")));

    // A valid zip without a manifest, then a file that is no zip, then no file at all: they fail
    // with the same status, and none creates the destination.
    WriteZip(Dir("plain.zip"), {{"readme.txt", "not a backup"}});
    EXPECT_EQ(Run({"restore", "plain.zip", "target/Evil"}).status, 3);
    std::ofstream(Dir("garbage.zip")) << "not a zip";
    EXPECT_EQ(Run({"restore", "garbage.zip", "target/Evil"}).status, 3);
    EXPECT_EQ(Run({"restore", "missing.zip", "target/Evil"}).status, 3);
    EXPECT_FALSE(fs::exists(Dir("target")));
}

TEST_F(ToolTest, BackupOfAMissingFiscalYearFails) {
    // The fiscal year is missing, not the folder: the Martin sample has only the years 0 to 2.
    EXPECT_EQ(Run({"backup", "samples/Martin", "m.zip", "--exercice", "9"}).status, 3);
    EXPECT_FALSE(fs::exists(Dir("m.zip")));
}

TEST_F(ToolTest, ARestoreOnAFullDiskSaysSoAndNamesTheFolder) {
    ASSERT_EQ(Run({"backup", "samples/Martin", "martin.zip"}).status, 0);
    // A disk can fill up in two ways, by bytes or by number of files. With 4m there is more room
    // for data, and the six inodes are what runs out. The user must get the same message for both.
    struct Case {
        const char* what;
        const char* options;  // of the tmpfs
    } cases[] = {
        {"too small for the archive", "4k"},
        {"out of files half-way", "4m,nr_inodes=6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path disk = Dir(std::string("disk-") + c.options);
        SmallDisk small(disk, c.options);
        if (!small.Mounted()) {
            // Mounting needs rights that a build machine may not give. The skip leaves the whole
            // test, so the second case is not tried either.
            GTEST_SKIP() << "no tmpfs can be mounted here";
        }
        const ToolResult r = Run({"restore", "martin.zip", disk.filename().string() + "/Martin"});
        EXPECT_EQ(r.status, 3);
        EXPECT_THAT(r.err, HasSubstr("le disque est plein"));
        EXPECT_THAT(r.err, HasSubstr(disk.filename().string() + "/Martin"));
        // The message must name the folder the user asked for, not the temporary name under which
        // it was being written.
        EXPECT_THAT(r.err, testing::Not(HasSubstr("qeltmp")));
        EXPECT_FALSE(fs::exists(disk / "Martin"));
    }
}
