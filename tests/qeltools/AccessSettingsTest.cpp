// The settings that grant access: the hosted flags and the maintenance passwords come from the
// host's code, the system-wide configuration (only when root owns it and nobody else may write
// it) or, for maintenance passwords, the user's registry; never from the environment.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/QelResources.h"
#include "outside/qeltools/MaintenancePassword.h"
#include "outside/qeltools/QelHostedOptions.h"
#include "platform/QelSettings.h"
#include "platform/QelSystemSettings.h"
#include "support/ScratchRegistry.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

const ScratchRegistry kRegistry;

constexpr const char* kPurpose = "LostFolderPassword";

// A system-wide configuration of the test's own, owned by the user running the tests.
class AccessSettings : public ::testing::Test {
protected:
    AccessSettings() : path(dir.Path() / "qel" / "settings.conf") {
        QelSystemSettings::SetLocation(path.string(), ::getuid());
        QelResources::SetLanguage(QelResources::kFrench);
    }
    ~AccessSettings() override {
        QelResources::SetLanguage(0);
        QelSystemSettings::ResetLocation();
        QelHostedOptions::SetHosted(std::nullopt);
        QelHostedOptions::SetBackupSuppressed(std::nullopt);
        SetMaintenancePassword(kPurpose, "");
        for (const char* name :
             {"QEL_HOSTED", "QEL_SUPPRESS_BACKUP", "QEL_MAINTENANCE_PASSWORD_LOSTFOLDERPASSWORD"}) {
            ::unsetenv(name);
        }
    }
    void Configure(const std::string& text, mode_t mode = 0644) {
        dir.Write("qel/settings.conf", text);
        ::chmod(path.c_str(), mode);
    }

    TempDir dir;
    fs::path path;
};

TEST_F(AccessSettings, TheEnvironmentAndTheUserRegistryGrantNothing) {
    const Chaine hash = HashMaintenancePassword("from-env");
    ::setenv("QEL_MAINTENANCE_PASSWORD_LOSTFOLDERPASSWORD", hash, 1);
    ::setenv("QEL_HOSTED", "1", 1);
    ::setenv("QEL_SUPPRESS_BACKUP", "1", 1);
    ASSERT_TRUE(QelSettings::SetFlag("Hosted", true));
    ASSERT_TRUE(QelSettings::SetFlag("SuppressBackup", true));
    EXPECT_FALSE(IsValidMaintenancePassword("from-env", kPurpose));
    EXPECT_FALSE(HasMaintenancePassword(kPurpose));
    EXPECT_FALSE(QelHostedOptions::Instance().IsHosted());
    EXPECT_FALSE(QelHostedOptions::Instance().IsBackupSuppressed());
    QelSettings::SetFlag("Hosted", false);
    QelSettings::SetFlag("SuppressBackup", false);
}

TEST_F(AccessSettings, TheHostOrTheSystemConfigurationSetsTheHostedFlags) {
    Configure("# set by the administrator\nhosted = yes\n; comment\nSuppressBackup=1\n");
    EXPECT_EQ(QelSystemSettings::Check(), QelSystemSettings::Problem::kNone);
    EXPECT_TRUE(QelHostedOptions::Instance().IsHosted());
    EXPECT_TRUE(QelHostedOptions::Instance().IsBackupSuppressed());
    // The host's own decision comes first.
    QelHostedOptions::SetHosted(false);
    EXPECT_FALSE(QelHostedOptions::Instance().IsHosted());
    QelHostedOptions::SetHosted(std::nullopt);
    Configure("Hosted = 0\n");
    EXPECT_FALSE(QelHostedOptions::Instance().IsHosted());
    QelHostedOptions::SetHosted(true);
    EXPECT_TRUE(QelHostedOptions::Instance().IsHosted());
}

TEST_F(AccessSettings, ASystemMaintenancePasswordReplacesTheUsersOwn) {
    ASSERT_TRUE(SetMaintenancePassword(kPurpose, "user-own"));
    EXPECT_EQ(MaintenancePasswordSource(kPurpose), MaintenanceSource::kUser);
    ASSERT_TRUE(SetSystemMaintenancePassword(kPurpose, "administrator"));
    EXPECT_EQ(MaintenancePasswordSource(kPurpose), MaintenanceSource::kSystem);
    EXPECT_TRUE(IsValidMaintenancePassword("administrator", kPurpose));
    EXPECT_FALSE(IsValidMaintenancePassword("user-own", kPurpose)) << "the registry is not asked";
    EXPECT_FALSE(IsValidMaintenancePassword("administrator", "ResetFolderPassword"));

    // The system may also say that a purpose has none.
    Configure("MaintenancePassword.LostFolderPassword =\n");
    EXPECT_EQ(MaintenancePasswordSource(kPurpose), MaintenanceSource::kSystem);
    EXPECT_FALSE(HasMaintenancePassword(kPurpose));
    EXPECT_FALSE(IsValidMaintenancePassword("user-own", kPurpose));
    fs::remove(path);
    EXPECT_TRUE(IsValidMaintenancePassword("user-own", kPurpose));
}

TEST_F(AccessSettings, WritingKeepsTheRestOfTheFile) {
    Configure("# kept\nHosted = 1\nMaintenancePassword.LostFolderPassword = old\n");
    ASSERT_TRUE(SetSystemMaintenancePassword(kPurpose, "new-one"));
    const std::string text = dir.Read("qel/settings.conf");
    EXPECT_THAT(text, HasSubstr("# kept\nHosted = 1\nMaintenancePassword.LostFolderPassword = $argon2id$"));
    EXPECT_EQ(text.find("= old"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_TRUE(IsValidMaintenancePassword("new-one", kPurpose));
    ASSERT_TRUE(SetSystemMaintenancePassword(kPurpose, ""));
    EXPECT_EQ(dir.Read("qel/settings.conf"), "# kept\nHosted = 1\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

TEST_F(AccessSettings, AFileOthersControlIsIgnoredWithAWarning) {
    struct Case {
        const char* what;
        std::function<void()> make;
        QelSystemSettings::Problem problem;
    } cases[] = {
        {"writable by all", [&] { Configure("Hosted = 1\n", 0666); },
         QelSystemSettings::Problem::kWritableByOthers},
        {"writable by its group", [&] { Configure("Hosted = 1\n", 0664); },
         QelSystemSettings::Problem::kWritableByOthers},
        {"owned by someone else",
         [&] {
             Configure("Hosted = 1\n");
             QelSystemSettings::SetLocation(path.string(), ::getuid() + 1);
         },
         QelSystemSettings::Problem::kWrongOwner},
        {"a directory", [&] { fs::create_directories(path); }, QelSystemSettings::Problem::kNotRegular},
        {"a named pipe", [&] { ::mkfifo(path.c_str(), 0644); }, QelSystemSettings::Problem::kNotRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path);
        QelSystemSettings::SetLocation(path.string(), ::getuid());
        c.make();
        EXPECT_EQ(QelSystemSettings::Check(), c.problem);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(QelHostedOptions::Instance().IsHosted());
        EXPECT_FALSE(QelHostedOptions::Instance().IsHosted());
        const std::string warning = testing::internal::GetCapturedStderr();
        if (std::string(c.what) == "writable by all") {  // once per file and process
            EXPECT_THAT(warning, HasSubstr(path.string()));
            EXPECT_THAT(warning, HasSubstr("ignorée"));
            EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
        }
    }
    fs::remove_all(path);
    EXPECT_EQ(QelSystemSettings::Check(), QelSystemSettings::Problem::kMissing);
}

}  // namespace
