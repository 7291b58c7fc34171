// Access through the tool: the environment grants nothing, the system-wide configuration does
// only when root owns it, replacing a maintenance password needs the current one, and the
// registry never falls back to a directory the user does not own.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "outside/qeltools/MaintenancePassword.h"
#include "tests/apps/ToolRunner.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr uid_t kNobody = 65534;

class AccessTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        config = Dir("etc/qel/settings.conf");
        SetToolHost(ToolHost{config, ::getuid(), std::nullopt});
    }
    void TearDown() override {
        SetToolHost(std::nullopt);
        SetMaintenancePassword("LostFolderPassword", "");  // the registry is the test program's
    }

    void Configure(const std::string& text, mode_t mode = 0644) {
        fs::create_directories(config.parent_path());
        m_temp.Write("etc/qel/settings.conf", text);
        ::chmod(config.c_str(), mode);
    }
    bool Protected(const char* sample) const {
        return Run({"info", std::string("samples/") + sample}).out.find("Mot de passe : oui") !=
               std::string::npos;
    }

    fs::path config;
};

TEST_F(AccessTest, TheEnvironmentGrantsNoAccess) {
    const std::map<std::string, std::string> env = {
        {"QEL_MAINTENANCE_PASSWORD_LOSTFOLDERPASSWORD", HashMaintenancePassword("from-env").Str()},
        {"QEL_HOSTED", "1"},
    };
    const ToolResult clear = RunTool({"password", "samples/Mueller", "clear"}, "from-env\n", Dir(), env);
    EXPECT_EQ(clear.status, 1) << clear.err;
    EXPECT_TRUE(Protected("Mueller"));
    // Not hosted: the deletion still asks for the folder's password, which was not given.
    const ToolResult deletion = RunTool({"delete", "samples/Dupont", "--yes"}, "", Dir(), env);
    EXPECT_NE(deletion.status, 0);
    EXPECT_TRUE(fs::exists(Sample("Dupont/Dupont.qel")));
}

TEST_F(AccessTest, ReplacingAMaintenancePasswordNeedsTheCurrentOne) {
    ASSERT_EQ(Run({"maintenance-password", "LostFolderPassword"}, "premier\n").status, 0);
    const ToolResult wrong = Run({"maintenance-password", "LostFolderPassword"}, "devine\npirate\n");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_THAT(wrong.err, HasSubstr("Mot de passe incorrect"));
    EXPECT_EQ(Run({"maintenance-password", "LostFolderPassword", "--clear"}, "devine\n").status, 1);
    EXPECT_EQ(Run({"password", "samples/Mueller", "clear"}, "pirate\n").status, 1);
    EXPECT_TRUE(Protected("Mueller"));

    ASSERT_EQ(Run({"maintenance-password", "LostFolderPassword"}, "premier\nsecond\n").status, 0);
    EXPECT_EQ(Run({"password", "samples/Mueller", "clear"}, "premier\n").status, 1);
    EXPECT_EQ(Run({"password", "samples/Mueller", "clear"}, "second\n").status, 0);
    EXPECT_EQ(Run({"maintenance-password", "LostFolderPassword", "--clear"}, "second\n").status, 0);
    EXPECT_EQ(Run({"maintenance-password", "LostFolderPassword"}, "\n").status, 2) << "empty";
}

TEST_F(AccessTest, ASystemConfigurationOwnedByRootDecides) {
    ASSERT_EQ(Run({"maintenance-password", "LostFolderPassword"}, "utilisateur\n").status, 0);
    Configure("MaintenancePassword.LostFolderPassword = " + HashMaintenancePassword("administrateur").Str() +
              "\nHosted = 1\n");
    EXPECT_EQ(Run({"password", "samples/Mueller", "clear"}, "utilisateur\n").status, 1);
    EXPECT_TRUE(Protected("Mueller"));
    // The user's own would not count: the tool says so instead of storing it.
    const ToolResult mine = Run({"maintenance-password", "LostFolderPassword"}, "utilisateur\nautre\n");
    EXPECT_EQ(mine.status, 3);
    EXPECT_THAT(mine.err, HasSubstr("configuration système"));
    EXPECT_THAT(mine.err, HasSubstr("etc/qel/settings.conf"));
    EXPECT_EQ(Run({"password", "samples/Mueller", "clear"}, "administrateur\n").status, 0);
    // Hosted: the host checks access, so a deletion asks for no folder password.
    EXPECT_EQ(Run({"delete", "samples/Dupont", "--yes"}).status, 0);
    EXPECT_FALSE(fs::exists(Sample("Dupont")));
}

TEST_F(AccessTest, ASystemConfigurationOthersMayChangeIsIgnored) {
    struct Case {
        const char* what;
        mode_t mode;
        uid_t owner;
    } cases[] = {
        {"writable by all", 0666, ::getuid()},
        {"writable by its group", 0620, ::getuid()},
        {"not the expected owner's", 0644, ::getuid() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Configure("Hosted = 1\nMaintenancePassword.LostFolderPassword = " +
                      HashMaintenancePassword("administrateur").Str() + "\n",
                  c.mode);
        SetToolHost(ToolHost{config, c.owner, std::nullopt});
        const ToolResult r = Run({"password", "samples/Mueller", "clear"}, "administrateur\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_THAT(r.err, HasSubstr("est ignorée"));
        EXPECT_THAT(r.err, HasSubstr(config.string()));
        EXPECT_TRUE(Protected("Mueller"));
        EXPECT_NE(Run({"delete", "samples/Dupont", "--yes"}).status, 0);
        EXPECT_TRUE(fs::exists(Sample("Dupont/Dupont.qel")));
    }
}

TEST_F(AccessTest, SystemWritesTheSystemConfiguration) {
    fs::create_directories(Dir("etc"));  // as /etc is there
    const ToolResult set = Run({"maintenance-password", "LostFolderPassword", "--system"}, "racine\n");
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_THAT(ReadFile(config), HasSubstr("MaintenancePassword.LostFolderPassword = $argon2id$"));
    EXPECT_THAT(ReadFile(config), Not(HasSubstr("racine")));
    struct stat st {};
    ASSERT_EQ(::stat(config.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(Run({"password", "samples/Mueller", "clear"}, "racine\n").status, 0);

    const std::string before = ReadFile(config);
    EXPECT_EQ(Run({"maintenance-password", "LostFolderPassword", "--system"}, "devine\nautre\n").status, 1);
    // Another user may not write it, whatever they know.
    ::chmod(Dir().c_str(), 0755);
    SetToolHost(ToolHost{config, ::getuid(), kNobody});
    const ToolResult other =
        RunTool({"maintenance-password", "LostFolderPassword", "--system"}, "racine\nautre\n", "/");
    EXPECT_EQ(other.status, 3);
    EXPECT_THAT(other.err, HasSubstr("accès refusé"));
    EXPECT_EQ(ReadFile(config), before);
}

TEST_F(AccessTest, TheRegistryNeverFallsBackToADirectoryTheUserDoesNotOwn) {
    // nobody's home in the password database does not exist; before, a shared /tmp/qel was used.
    SetToolHost(ToolHost{config, ::getuid(), kNobody});
    const ToolResult r = RunTool({"maintenance-password", "Essai"}, "secret\n", "/",
                                 {{"HOME", kUnset}, {"XDG_CONFIG_HOME", kUnset}, {"QEL_REGISTRY", kUnset}});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_THAT(r.err, HasSubstr("/nonexistent"));
    struct stat st {};
    EXPECT_TRUE(::stat("/tmp/qel/registry.sqlite3", &st) != 0 || st.st_uid != kNobody);
}

}  // namespace
