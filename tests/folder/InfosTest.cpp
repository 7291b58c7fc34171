// The company record of a folder: the record file, the revision-1 activity code, the company
// name and the password, and what the catalogue is told.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "folder/QelFolder.h"
#include "folder/QelFolderCatalogueHook.h"
#include "folder/sInfos.h"
#include "outside/btrieve/BtrFaults.h"
#include "outside/btrieve/Btrieve.h"
#include "outside/rizar32/CCryptPassword.h"
#include "platform/QelFile.h"
#include "platform/QelLeftovers.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

namespace {

// A record whose bytes the library does not interpret all carry a pattern.
sInfos Record(const char* name, const char* country = "FR", const char* activite = "",
              const char* rev1 = "") {
    sInfos infos;
    auto* bytes = reinterpret_cast<unsigned char*>(&infos);
    for (std::size_t i = 0; i < sizeof infos; ++i) {
        bytes[i] = static_cast<unsigned char>(0x21 + i % 90);
    }
    std::memset(infos.password, 0, sizeof infos.password);
    std::memset(infos.raisonSociale, 0, sizeof infos.raisonSociale);
    std::strcpy(infos.raisonSociale, name);
    std::memset(infos.pays, 0, sizeof infos.pays);
    std::memcpy(infos.pays, country, std::min(std::strlen(country), sizeof infos.pays));
    std::strcpy(infos.codeActivite, activite);
    std::strcpy(infos.codeActiviteRev1, rev1);
    return infos;
}

bool SameBytes(const sInfos& a, const sInfos& b, std::size_t from, std::size_t to) {
    return std::memcmp(reinterpret_cast<const char*>(&a) + from, reinterpret_cast<const char*>(&b) + from,
                       to - from) == 0;
}

class InfosTest : public ::testing::Test {
protected:
    InfosTest() : m_folder(m_dir.Family("Acme/Acme.qel")) { Descriptor(""); }

    void Descriptor(const std::string& infosSection) {
        m_dir.Write("Acme/Acme.qel", "[General]\r\nApplication=Alpha\r\n" + infosSection);
    }
    std::string Text() { return m_dir.Read("Acme/Acme.qel"); }

    TempDir m_dir;
    QelFolder m_folder;
};

TEST_F(InfosTest, CreateThenReadGivesTheRecordByteForByte) {
    const sInfos written = Record("Acme SA", "BE", "12345");
    ASSERT_EQ(m_folder.CreateInfos(&written), 0);
    EXPECT_EQ(m_folder.GetLastError(), 0);
    sInfos read;
    ASSERT_EQ(m_folder.ReadInfos(&read), 0);
    EXPECT_TRUE(SameBytes(read, written, 0, sizeof read));
    Chaine name;
    EXPECT_EQ(m_folder.GetRaisonSociale(name), 1);
    EXPECT_EQ(name, "Acme SA");
}

TEST_F(InfosTest, RevisionOneActivityCodeOfAFrenchCompany) {
    struct Case {
        const char* country;
        const char* activite;
        const char* rev1;
        const char* expected;  // the revision-1 code after ReadInfos
    };
    const Case cases[] = {
        {"FR", "1234", "", "1234"},     {"", "741G", "", "741G"}, {"FRA", "1234", "", "1234"},
        {"FR", "12345", "", ""},        {"FR", "123", "", ""},    {"BE", "1234", "", ""},
        {"FR", "1234", "9999", "9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + "/" + c.activite + "/" + c.rev1);
        Descriptor("");
        const sInfos written = Record("Acme", c.country, c.activite, c.rev1);
        ASSERT_EQ(m_folder.CreateInfos(&written), 0);
        sInfos read;
        ASSERT_EQ(m_folder.ReadInfos(&read), 0);
        EXPECT_STREQ(read.codeActiviteRev1, c.expected);
        // Only the revision-1 field changed, and the file holds it.
        EXPECT_TRUE(SameBytes(read, written, 0, offsetof(sInfos, codeActiviteRev1)));
        EXPECT_TRUE(SameBytes(read, written, offsetof(sInfos, codeActiviteRev1) + 5, sizeof read));
        sInfos again;
        ASSERT_EQ(QelFolder(m_dir.Family("Acme/Missing.qel")).ReadInfos(&again), 0);
        EXPECT_TRUE(SameBytes(again, read, 0, sizeof read));
        // The descriptor keeps the code once there is one.
        const bool kept = *c.expected != '\0';
        EXPECT_EQ(Text().find(std::string("NAFrev1=") + c.expected) != std::string::npos, kept);
    }
}

TEST_F(InfosTest, NafRev1OfTheDescriptorIsNeverOverwritten) {
    Descriptor("[Infos]\r\nNAFrev1=7777\r\n");
    const sInfos written = Record("Acme", "FR", "1234");
    ASSERT_EQ(m_folder.CreateInfos(&written), 0);
    sInfos read;
    ASSERT_EQ(m_folder.ReadInfos(&read), 0);
    EXPECT_STREQ(read.codeActiviteRev1, "1234");
    EXPECT_NE(Text().find("NAFrev1=7777"), std::string::npos);
    EXPECT_EQ(Text().find("1234"), std::string::npos);

    // A record that already had its copy fills an empty key, whatever its country.
    Descriptor("[Infos]\r\nNAFrev1=\r\n");
    const sInfos belgian = Record("Acme", "BE", "12345", "5555");
    ASSERT_EQ(m_folder.SaveInfos(&belgian), 0);
    ASSERT_EQ(m_folder.ReadInfos(&read), 0);
    EXPECT_NE(Text().find("NAFrev1=5555"), std::string::npos);
}

TEST_F(InfosTest, RenameKeepsThePassword) {
    sInfos infos = Record("Acme");
    ASSERT_EQ(m_folder.CreateInfos(&infos), 0);
    ASSERT_EQ(m_folder.SetInfos(&infos, "s3cret"), 1);
    const sInfos before = infos;

    ASSERT_EQ(m_folder.SetRaisonSociale("Globex Corporation"), 1);
    CCryptPassword password;
    ASSERT_EQ(m_folder.GetPassword(password), 1);
    EXPECT_EQ(password.AsChaine(), "s3cret");
    EXPECT_EQ(password.GetText(), "Globex Corporation");
    EXPECT_TRUE(password.Is("s3cret"));
    Chaine name;
    ASSERT_EQ(m_folder.GetRaisonSociale(name), 1);
    EXPECT_EQ(name, "Globex Corporation");
    // Every byte but the password and the name is as before.
    sInfos after;
    ASSERT_EQ(m_folder.ReadInfos(&after), 0);
    EXPECT_TRUE(SameBytes(after, before, 32, 40));
    EXPECT_TRUE(SameBytes(after, before, offsetof(sInfos, codeActivite), sizeof after));
    EXPECT_EQ(std::memcmp(after.raisonSociale + 19, std::string(304 - 19, '\0').data(), 304 - 19), 0);

    // The old name, when given, is the one the stored password was enciphered with.
    ASSERT_EQ(m_folder.SetRaisonSociale("Initech", "Globex Corporation"), 1);
    ASSERT_EQ(m_folder.GetPassword(password), 1);
    EXPECT_EQ(password.AsChaine(), "s3cret");
    // A wrong old name cannot decipher it: the rename is refused rather than losing it.
    EXPECT_EQ(m_folder.SetRaisonSociale("Umbrella", "Acme"), 0);
    EXPECT_EQ(m_folder.GetLastError(), -1);
    ASSERT_EQ(m_folder.GetRaisonSociale(name), 1);
    EXPECT_EQ(name, "Initech");
}

TEST_F(InfosTest, PasswordChanges) {
    sInfos infos = Record("Acme");
    ASSERT_EQ(m_folder.CreateInfos(&infos), 0);
    CCryptPassword password;
    ASSERT_EQ(m_folder.GetPassword(password), 1);
    EXPECT_EQ(password.Exists(), 0);

    ASSERT_EQ(m_folder.SetPassword(CCryptPassword("open sesame", "whatever")), 1);
    ASSERT_EQ(m_folder.GetPassword(password), 1);
    EXPECT_EQ(password.AsChaine(), "open sesame");
    EXPECT_EQ(password.GetText(), "Acme");  // bound to the record's company name

    // SetInfos without a password keeps the stored bytes; a refused one changes nothing.
    sInfos read;
    ASSERT_EQ(m_folder.ReadInfos(&read), 0);
    const sInfos stored = read;
    std::strcpy(read.codeActivite, "4711");
    ASSERT_EQ(m_folder.SetInfos(&read, nullptr), 1);
    ASSERT_EQ(m_folder.ReadInfos(&read), 0);
    EXPECT_TRUE(SameBytes(read, stored, 0, 32));
    EXPECT_EQ(m_folder.SetInfos(&read, std::string(CCryptPassword::kMaxLength + 1, 'x').c_str()), 0);
    EXPECT_EQ(m_folder.GetLastError(), -1);
    ASSERT_EQ(m_folder.GetPassword(password), 1);
    EXPECT_EQ(password.AsChaine(), "open sesame");
}

TEST_F(InfosTest, ACompanyNameMustEndBeforeTheActivityCode) {
    sInfos infos = Record("Acme", "FR", "1234");
    ASSERT_EQ(m_folder.CreateInfos(&infos), 0);
    const std::string longest(303, 'N');  // with its NUL it fills the field
    ASSERT_EQ(m_folder.SetRaisonSociale(longest.c_str()), 1);
    Chaine name;
    ASSERT_EQ(m_folder.GetRaisonSociale(name), 1);
    EXPECT_EQ(name, longest.c_str());

    const std::string tooLong(304, 'X');
    EXPECT_EQ(m_folder.SetRaisonSociale(tooLong.c_str()), 0);
    EXPECT_EQ(m_folder.GetLastError(), -1);
    sInfos read;
    ASSERT_EQ(m_folder.ReadInfos(&read), 0);
    EXPECT_STREQ(read.codeActivite, "1234");
    ASSERT_EQ(m_folder.GetRaisonSociale(name), 1);
    EXPECT_EQ(name, longest.c_str());
    EXPECT_EQ(m_folder.SetRaisonSociale(nullptr), 0);
}

TEST_F(InfosTest, AMissingOrForeignRecordFileGivesTheEnginesStatus) {
    CCryptPassword password;
    EXPECT_EQ(m_folder.GetPassword(password), 0);
    EXPECT_EQ(m_folder.GetLastError(), B_FILE_NOT_FOUND);
    Chaine name = "untouched";
    EXPECT_EQ(m_folder.GetRaisonSociale(name), 0);
    EXPECT_EQ(m_folder.GetLastError(), B_FILE_NOT_FOUND);
    EXPECT_EQ(name, "untouched");
    EXPECT_EQ(m_folder.SetPassword(CCryptPassword("x", "Acme")), 0);
    EXPECT_EQ(m_folder.GetLastError(), B_FILE_NOT_FOUND);
    EXPECT_EQ(m_folder.SetRaisonSociale("Globex"), 0);
    EXPECT_EQ(m_folder.GetLastError(), B_FILE_NOT_FOUND);
    sInfos infos = Record("Acme");
    EXPECT_EQ(m_folder.SaveInfos(&infos), B_FILE_NOT_FOUND);
    EXPECT_EQ(m_folder.SetInfos(&infos, "x"), 0);
    EXPECT_EQ(m_folder.GetLastError(), B_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "Acme" / "Infos.btr"));
    EXPECT_EQ(m_folder.ReadInfos(nullptr), -1);  // no record given
    EXPECT_EQ(m_folder.CreateInfos(nullptr), -1);
    EXPECT_EQ(m_folder.SetInfos(nullptr, "x"), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "Acme" / "Infos.btr"));

    m_dir.Write("Acme/Infos.btr", "not a record file");
    EXPECT_EQ(m_folder.ReadInfos(&infos), B_NOT_A_BTRIEVE_FILE);
    EXPECT_EQ(m_dir.Read("Acme/Infos.btr"), "not a record file");
    // A record file of other records: the record would be read only in part.
    std::filesystem::copy_file(QEL_BTRIEVE_FIXTURES "/MBBSEMU.DAT", m_dir.Path() / "Acme" / "Infos.btr",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(m_folder.ReadInfos(&infos), B_DATA_BUFFER_LENGTH);
    EXPECT_EQ(m_folder.GetPassword(password), 0);
    EXPECT_EQ(m_folder.GetLastError(), B_DATA_BUFFER_LENGTH);
}

// A read is never kept out by those who hold the record: another process's read-change-save
// or a copy run carrying the folder; only a copy's placeholder, which holds no record yet, is in
// use (after the reader's short wait).
TEST_F(InfosTest, AReadIsNotKeptOutByTheRecordsHolders) {
    const sInfos infos = Record("Acme", "BE");
    sInfos stored = infos;
    ASSERT_EQ(m_folder.CreateInfos(&stored), 0);
    const Chaine path = m_dir.Family("Acme/Infos.btr");
    std::uint8_t posBlock[128] = {};
    char key[260] = {};
    std::strcpy(key, path);
    ASSERT_EQ(BTRV(B_OPEN, posBlock, nullptr, nullptr, key, -4), 0);  // a read-change-save elsewhere
    sInfos read{};
    EXPECT_EQ(m_folder.ReadInfos(&read), 0);
    EXPECT_TRUE(SameBytes(read, infos, 0, sizeof infos));
    ASSERT_EQ(BTRV(B_CLOSE, posBlock, nullptr, nullptr, nullptr, 0), 0);
    {
        QelFile carried;
        ASSERT_TRUE(
            carried.Open(path, QelFile::GenericRead, QelFile::ShareNone, QelFile::Disposition::OpenExisting));
        read = sInfos{};
        EXPECT_EQ(m_folder.ReadInfos(&read), 0);
        EXPECT_TRUE(SameBytes(read, infos, 0, sizeof infos));
    }
    m_dir.Write("Acme/Infos.btr", "");
    QelFile placeholder;
    ASSERT_TRUE(
        placeholder.Open(path, QelFile::GenericRead, QelFile::ShareNone, QelFile::Disposition::OpenExisting));
    EXPECT_EQ(m_folder.ReadInfos(&read), B_FILE_IN_USE);
}

TEST_F(InfosTest, ARecordPathTooLongForTheEngineIsRefusedNotCut) {
    // 260 bytes and more would be cut to another file's name: nothing is created anywhere.
    const std::string deep(260, 'd');
    QelFolder folder(m_dir.Family(deep.substr(0, 200) + "/" + deep.substr(0, 60) + "/Acme.qel"));
    std::filesystem::create_directories(m_dir.Path() / deep.substr(0, 200) / deep.substr(0, 60));
    sInfos infos = Record("Acme");
    EXPECT_EQ(folder.CreateInfos(&infos), B_INVALID_FILENAME);
    EXPECT_EQ(folder.ReadInfos(&infos), B_INVALID_FILENAME);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path() / deep.substr(0, 200) / deep.substr(0, 60)));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path() / deep.substr(0, 200)),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(InfosTest, RecordPathsUpToTheEnginesLimitAreTaken) {
    // Infos.btr at a path of 250 to 259 bytes: the path buffer holds 259 and its NUL.
    for (const std::size_t length : {250u, 254u, 255u, 257u, 259u}) {
        const std::string base = m_dir.Path().string() + "/";
        const std::size_t fill = length - base.size() - std::string("/Infos.btr").size();
        const std::string deep = std::string(fill / 2, 'a') + "/" + std::string(fill - fill / 2 - 1, 'b');
        std::filesystem::create_directories(m_dir.Path() / deep);
        ASSERT_EQ((base + deep + "/Infos.btr").size(), length);
        QelFolder folder(m_dir.Family(deep + "/Deep.qel"));
        sInfos infos = Record("Deep");
        ASSERT_EQ(folder.CreateInfos(&infos), 0) << length;
        sInfos read{};
        EXPECT_EQ(folder.ReadInfos(&read), 0) << length;
        EXPECT_TRUE(SameBytes(read, infos, 0, sizeof infos)) << length;
        EXPECT_EQ(folder.SetRaisonSociale("Deeper"), 1) << length;
        std::filesystem::remove_all(m_dir.Path() / deep.substr(0, fill / 2));
    }
}

TEST_F(InfosTest, ARecordOnAReadOnlyFileSystemIsRead) {
    SmallDisk disk(m_dir.Path() / "disk");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no permission to mount a small file system here";
    }
    m_dir.Write("disk/Acme/Acme.qel", "[General]\r\nApplication=Alpha\r\n");
    QelFolder folder(m_dir.Family("disk/Acme/Acme.qel"));
    sInfos infos = Record("Acme");
    ASSERT_EQ(folder.CreateInfos(&infos), 0);
    ASSERT_TRUE(disk.MakeReadOnly());
    sInfos read{};
    EXPECT_EQ(folder.ReadInfos(&read), 0);
    EXPECT_TRUE(SameBytes(read, infos, 0, sizeof infos));
    Chaine name;
    EXPECT_EQ(folder.GetRaisonSociale(name), 1);
    EXPECT_EQ(name, "Acme");
    // A write is refused with the engine's status for a file it only reads.
    EXPECT_EQ(folder.SetRaisonSociale("Globex"), 0);
    EXPECT_NE(folder.GetLastError(), 0);
    EXPECT_EQ(folder.ReadInfos(&read), 0);
    EXPECT_TRUE(SameBytes(read, infos, 0, sizeof infos));
}

class RecordingHook : public QelFolderCatalogueHook {
public:
    void RaisonSocialeChanged(const QelFolder& folder, const Chaine& raisonSociale) override {
        names.push_back(Chaine(folder.GetIniPath()) + "=" + raisonSociale);
    }
    void ExerciceNameChanged(const QelFolder&, int, const Chaine&) override {}
    std::vector<Chaine> names;
};

// A process killed at any write of CreateInfos leaves either no record file or one that holds
// the record, and a temporary that the leftover sweep removes.
TEST_F(InfosTest, ACreationKilledAtAnyWriteLeavesNoFileOrTheWholeRecord) {
    const sInfos written = Record("Acme SA", "BE", "12345");
    const std::filesystem::path infos = m_dir.Path() / "Acme" / "Infos.btr";
    for (int at = 0; at <= 5; ++at) {
        std::filesystem::remove(infos);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetBtrFaultHook([at](int write) {
                if (write == at) {
                    ::kill(::getpid(), SIGKILL);
                }
                return BtrFault::None;
            });
            ::_exit(m_folder.CreateInfos(&written));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(QelLeftovers::Sweep((m_dir.Path() / "Acme").string(), false).failed.empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path() / "Acme"),
                                std::filesystem::directory_iterator()),
                  WIFSIGNALED(status) ? 1 : 2)
            << at;
        if (!WIFSIGNALED(status)) {
            sInfos read;
            ASSERT_EQ(m_folder.ReadInfos(&read), 0) << at;
            EXPECT_TRUE(SameBytes(read, written, 0, sizeof read)) << at;
        }
    }
}

TEST_F(InfosTest, TheCatalogueLearnsEveryCompanyNameWritten) {
    RecordingHook hook;
    SetCatalogueHook(&hook);
    sInfos infos = Record("Acme");
    EXPECT_EQ(m_folder.SaveInfos(&infos), B_FILE_NOT_FOUND);  // nothing saved, nothing told
    ASSERT_EQ(m_folder.CreateInfos(&infos), 0);
    ASSERT_EQ(m_folder.SetRaisonSociale("Globex"), 1);
    m_folder.SetCountry("BE");
    SetCatalogueHook(nullptr);
    ASSERT_EQ(m_folder.SetRaisonSociale("Initech"), 1);  // no catalogue: nothing happens
    const Chaine path = m_folder.GetIniPath();
    EXPECT_EQ(hook.names, (std::vector<Chaine>{path + "=Acme", path + "=Globex", path + "=Globex"}));
}

}  // namespace
