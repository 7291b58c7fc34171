// A process that ends without DeleteDefaults while a refresh pass runs: each run of the helper
// must end normally (no use of freed memory, which the sanitizers turn into a failed exit) and
// still save its recent list.

#include <memory>
#include <string>
#include <vector>

#include "outside/qeltools/QelRegKey.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/processes/HelperProcess.h"

namespace {

using ExitDuringPassTest = CatalogueFixture;

TEST_F(ExitDuringPassTest, EndingWithoutDeleteDefaultsDuringAPassIsClean) {
    for (int i = 0; i < 30; ++i) {
        Build(FoldersDir(), Chaine::Format("F%02d", i));
    }
    const Chaine recent = Build(FoldersDir(), "Recent");
    setenv("QEL_TEST_RECENT", recent.ToUtf8().c_str(), 1);
    // Exits at points spread over the passes, eight processes at a time: during the first
    // pass, then during a later one.
    const std::vector<long> delays = {0, 300, 1000, 3000, 7000, 15000, 30000, 60000};
    for (const char* when : {"first", "later"}) {
        std::vector<std::unique_ptr<HelperProcess>> runs;
        for (const long delay : delays) {
            runs.push_back(std::make_unique<HelperProcess>(
                CATALOGUE_EXIT_HELPER, std::vector<std::string>{std::to_string(delay), when}));
            ASSERT_TRUE(runs.back()->Started());
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // A sanitizer's report of a fault is on the standard error output.
            EXPECT_EQ(runs[i]->Wait(), 0) << when << " pass, exit after " << delays[i] << " us";
        }
    }
    unsetenv("QEL_TEST_RECENT");
    const QelRegKey saved("00000", QelRegKey("FoldersMRU\\Alpha", HKEY_QEL_ROOT));
    EXPECT_EQ(saved["Path"].Get("", true), recent);
}

}  // namespace
