// A process that ends without DeleteDefaults while a refresh pass runs: each run of the helper
// must end normally (no use of freed memory, which the sanitizers turn into a failed exit) and
// still save its recent list.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "outside/qeltools/QelRegKey.h"
#include "tests/catalogue/CatalogueFixture.h"

extern char** environ;

namespace {

class ExitDuringPassTest : public CatalogueFixture {
protected:
    // Starts the helper with its delay before returning from main; its error output goes to a
    // file of the test's directory.
    pid_t Start(long delayMicroseconds, const std::string& errors) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string program = CATALOGUE_EXIT_HELPER;
        std::string delay = std::to_string(delayMicroseconds);
        char* argv[] = {program.data(), delay.data(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(ExitDuringPassTest, EndingWithoutDeleteDefaultsDuringAPassIsClean) {
    for (int i = 0; i < 30; ++i) {
        Build(FoldersDir(), Chaine::Format("F%02d", i));
    }
    const Chaine recent = Build(FoldersDir(), "Recent");
    setenv("QEL_TEST_RECENT", recent.ToUtf8().c_str(), 1);
    // Exits at points spread over the passes, all at once.
    const std::vector<long> delays = {0, 100, 300, 1000, 2000, 4000, 7000, 10000, 15000, 25000, 40000, 60000};
    std::vector<std::pair<pid_t, std::string>> runs;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        const std::string errors = (m_temp.Path() / ("errors" + std::to_string(i))).string();
        runs.emplace_back(Start(delays[i], errors), errors);
    }
    for (const auto& [pid, errors] : runs) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ":\n"
                                                                   << ReadAll(errors);
    }
    unsetenv("QEL_TEST_RECENT");
    const QelRegKey saved("00000", QelRegKey("FoldersMRU\\Alpha", HKEY_QEL_ROOT));
    EXPECT_EQ(saved["Path"].Get("", true), recent);
}

}  // namespace
