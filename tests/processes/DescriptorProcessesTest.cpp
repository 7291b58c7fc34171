// Several writers on one descriptor: programs (and threads) that each open, change and close it
// never lose each other's changes, and a reader never sees a torn file.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "outside/rizar32/QelIniFile.h"
#include "support/TempDir.h"
#include "tests/processes/HelperProcess.h"

namespace fs = std::filesystem;

namespace {

// Each writer names this many years in its own range, so the two ranges together cover 0 to 399
// without overlap.
constexpr int kPerWriter = 200;

class DescriptorProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        // The reader in the second test looks for Application in the first section and Last in the
        // final one, so a file cut short or caught empty shows up as a missing value.
        temp.Write("Acme/Acme.qel", "[General]\r\nApplication=Alpha\r\n[Exercices]\r\n[End]\r\nLast=1\r\n");
    }
    std::string Native() const { return (temp.Path() / "Acme/Acme.qel").string(); }
    Chaine Descriptor() const { return temp.Family("Acme/Acme.qel"); }

    TempDir temp;
};

TEST_F(DescriptorProcesses, TwoProgramsNamingFiscalYearsKeepEveryName) {
    // The first program names years 0 to 199 and the second 200 to 399. No key is written twice,
    // so a name missing at the end can only be a change that one program overwrote with an older
    // copy of the file.
    HelperProcess first(HelperProgram(), {"--together", "years", Native(), "0", std::to_string(kPerWriter)});
    HelperProcess second(HelperProgram(), {"--together", "years", Native(), std::to_string(kPerWriter),
                                           std::to_string(kPerWriter)});
    // Both helpers wait for this line before their first call, so the time one takes to start does
    // not let it finish before the other begins.
    first.Send("go");
    second.Send("go");
    EXPECT_EQ(first.ReadLine(), std::to_string(kPerWriter));
    EXPECT_EQ(second.ReadLine(), std::to_string(kPerWriter));
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);

    QelIniFile ini;
    ASSERT_TRUE(ini.Open(Descriptor(), true));
    for (int n = 0; n < 2 * kPerWriter; ++n) {
        ASSERT_EQ(ini.GetPrivateProfileStringA("Exercices", Chaine::FromInt(n), ""),
                  Chaine::Format("Year %d", n))
            << n;
    }
    int entries = 0;
    // Counts what is left in the folder: the descriptor alone gives 1.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(temp.Path() / "Acme")) {
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "no lock file, no temporary left";
}

// Threads of this process write their own keys while another program writes its own, and a
// reader keeps checking that every read shows a whole file.
TEST_F(DescriptorProcesses, ThreadsAndAProgramWriteWhileAReaderSeesWholeFiles) {
    constexpr int kThreads = 2;
    constexpr int kWrites = 60;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            QelIniFile ini;
            // The fallbacks 0 and "" differ from the stored 1 and Alpha, so a missing key counts
            // as torn just like a failed open.
            if (!ini.Open(Descriptor(), true) || ini.GetPrivateProfileIntA("End", "Last", 0) != 1 ||
                ini.GetPrivateProfileStringA("General", "Application", "") != Chaine("Alpha")) {
                torn.fetch_add(1);
            }
        }
    });
    HelperProcess program(HelperProgram(),
                          {"--together", "keys", Native(), "Program", "p", std::to_string(kWrites)});
    program.Send("go");
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run; the rest is
        // captured by reference and outlives them, as they are joined below.
        writers.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i) {
                QelIniFile ini;
                // Close is part of the result, so a change that fails only at closing is counted
                // as a failure too.
                const bool ok =
                    ini.Open(Descriptor(), false) &&
                    ini.WritePrivateProfileStringA("Threads", Chaine::Format("t%d-%d", t, i), "1") &&
                    ini.Close();
                failures.fetch_add(ok ? 0 : 1);
            }
        });
    }
    for (std::thread& w : writers) {
        w.join();
    }
    EXPECT_EQ(program.ReadLine(), std::to_string(kWrites));
    EXPECT_EQ(program.Wait(), 0);
    // Set only after the threads and the program have ended, so the reader overlaps all their
    // writes; it must be joined before done and torn go out of scope.
    done = true;
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(torn.load(), 0);

    QelIniFile ini;
    ASSERT_TRUE(ini.Open(Descriptor(), true));
    for (int i = 0; i < kWrites; ++i) {
        // The fallback is -1 because p0 holds 0: a fallback of 0 would hide its loss.
        EXPECT_EQ(ini.GetPrivateProfileIntA("Program", Chaine::Format("p%d", i), -1),
                  static_cast<unsigned>(i));
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(ini.GetPrivateProfileIntA("Threads", Chaine::Format("t%d-%d", t, i), 0), 1u);
        }
    }
}

}  // namespace
