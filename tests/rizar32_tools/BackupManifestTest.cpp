/*
 * Checks that a backup manifest keeps its values through Serialize and Parse, and what Parse makes
 * of a fiscal year that is absent or malformed. The manifest is INI text with a [Backup] section,
 * so the usual INI rules for case and outer quotes apply to it.
 */
#include <gtest/gtest.h>

#include <string>

#include "outside/rizar32/QelBackupManifest.h"

namespace {

TEST(BackupManifest, WhatIsWrittenReadsBackKeyForKey) {
    QelBackupManifest written;
    // CR and LF each become a space on writing, which explains the two spaces expected below. Left
    // in, they would start a new line inside the value.
    written.raisSoc = Chaine("Soci\xE9t\xE9\r\nACME");
    written.mainFile = Chaine("Acme.qel");
    written.application = Chaine("Alpha");
    written.exercice = 12;
    written.demo = true;
    written.qelKey = 0x00112233DEADBEEFull;
    written.date = "24/12/2026 - 22:30:00";

    const QelBackupManifest read = QelBackupManifest::Parse(written.Serialize());
    EXPECT_EQ(read.raisSoc.Str(), "Soci\xE9t\xE9  ACME");  // one line a key
    EXPECT_EQ(read.mainFile.Str(), "Acme.qel");
    EXPECT_EQ(read.application.Str(), "Alpha");
    EXPECT_EQ(read.exercice, 12);
    EXPECT_TRUE(read.demo);
    EXPECT_EQ(read.qelKey, 0x00112233DEADBEEFull);
    EXPECT_EQ(read.date, written.date);
}

// None is -1 because 0 is a valid year number. "3a" is refused as a whole and not read as 3.
TEST(BackupManifest, AFiscalYearThatIsNotAWholeNumberReadsAsNone) {
    const struct {
        const char* text;
        long expected;
    } cases[] = {
        {"Exercice=0", 0},     {"Exercice=7", 7}, {"Exercice=", -1}, {"Exercice=3a", -1},
        {"Exercice=x", -1},    {"", -1},          {"exercice=4", 4},  // names ignore case
        {"Exercice=\"5\"", 5},  // the outer quotes go, as for every INI value
    };
    for (const auto& c : cases) {
        const std::string bytes = std::string("[Backup]\r\nMainFile=A.qel\r\n") + c.text + "\r\n";
        EXPECT_EQ(QelBackupManifest::Parse(bytes).exercice, c.expected) << c.text;
    }
    // Keys count only inside [Backup]; the same names under another section leave the fields at
    // their defaults.
    const QelBackupManifest other = QelBackupManifest::Parse("[Other]\r\nExercice=3\r\nMainFile=A.qel\r\n");
    EXPECT_EQ(other.exercice, -1);
    EXPECT_TRUE(other.mainFile.IsEmpty());
}

}  // namespace
