// The tool under signals and closed outputs: a run is undone or completed, never cut half-way,
// and the terminal is given back as it was.
#include <gmock/gmock.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/QelLeftovers.h"
#include "tests/apps/ToolRunner.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

bool EchoOn(int terminal) {
    termios mode{};
    return tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
}

}  // namespace

// SIGTERM (a kill, a shutdown) and SIGHUP (a closed terminal) cancel a move and undo it as
// Ctrl-C does.
TEST_F(ToolTest, TerminationSignalsCancelAMoveAndUndoIt) {
    for (int i = 0; i < 1500; ++i) {
        std::ofstream(Sample("Martin/Alpha.2/Piece" + std::to_string(i) + ".dat")) << std::string(2048, 'p');
    }
    const auto before = Tree(Sample("Martin"));
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        bool signalled = false;
        const ToolResult r = RunTool({"--progress", "move", "samples/Martin", "moved/Martin"}, "", Dir(), {},
                                     [&](const std::string& line, int pid) {
                                         if (!signalled && line.find("]  10 %") != std::string::npos) {
                                             signalled = true;
                                             ::kill(pid, signal);
                                         }
                                     });
        ASSERT_TRUE(signalled) << r.err;
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_THAT(r.err, HasSubstr("Opération annulée"));
        EXPECT_EQ(Tree(Sample("Martin")), before);
        EXPECT_FALSE(fs::exists(Dir("moved")));
    }
}

// A signal during a restore stops it before its items are put in place: the folder stays as it
// was and nothing of the restore is left.
TEST_F(ToolTest, ASignalStopsARestoreAndLeavesTheFolderAsItWas) {
    ASSERT_EQ(Run({"backup", "samples/Martin", "martin.zip", "--exercice", "1"}).status, 0);
    {
        // A large entry, stored, so that its extraction takes a while.
        static const std::string big(64u << 20, 'b');
        int error = 0;
        zip_t* archive = zip_open(Dir("martin.zip").c_str(), 0, &error);
        ASSERT_NE(archive, nullptr);
        const zip_int64_t index = zip_file_add(archive, "Alpha.1/Big.dat",
                                               zip_source_buffer(archive, big.data(), big.size(), 0), 0);
        ASSERT_GE(index, 0);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        ASSERT_EQ(zip_close(archive), 0);
    }
    std::ofstream(Sample("Martin/Alpha.1/Ecritures.dat"), std::ios::binary) << "changed since the backup";
    const auto before = Tree(Sample("Martin"));
    const auto staging = [&] {
        for (const auto& entry : fs::directory_iterator(Sample("Martin"))) {
            if (QelLeftovers::IsTemporaryName(entry.path().filename().string())) {
                return true;
            }
        }
        return false;
    };
    const int pid = StartTool({"restore", "martin.zip", "samples/Martin", "--overwrite"}, Dir());
    for (int wait = 0; wait < 120000 && !staging(); ++wait) {  // the deadline only stops a hang
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitTool(pid), 5);
    EXPECT_EQ(Tree(Sample("Martin")), before);
}

// A signal while a password is typed without echo gives the echo back and ends as cancelled.
TEST_F(ToolTest, ASignalAtThePasswordPromptGivesTheTerminalBackAndCancels) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        bool signalled = false;
        bool echoAfter = false;
        const ToolResult r = RunToolOnTerminal(
            {"password", "samples/Dupont", "check"}, Dir(), [&](const std::string&, int pid, int terminal) {
                if (pid == 0) {
                    echoAfter = EchoOn(terminal);
                    return;
                }
                // The prompt is written before the echo goes off (the deadline only stops a hang).
                for (int wait = 0; !signalled && wait < 60000 && EchoOn(terminal); ++wait) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (!signalled && !EchoOn(terminal)) {
                    signalled = true;
                    ::kill(pid, signal);
                }
            });
        ASSERT_TRUE(signalled) << r.out;
        EXPECT_EQ(r.status, 5) << r.out;
        EXPECT_TRUE(echoAfter);
        EXPECT_THAT(r.out, HasSubstr("Opération annulée"));
    }
}

// A reader that went away (`qelfolder copy A B 2>&1 | head -1`) does not stop the copy.
TEST_F(ToolTest, AClosedOutputNeverCutsACopyShort) {
    const int status =
        RunToolIntoClosedPipe({"copy", "samples/Martin", "copies/Martin", "--progress"}, Dir());
    EXPECT_GE(status, 0) << "ended by a signal";
    auto copied = Tree(Dir("copies/Martin"));
    auto original = Tree(Sample("Martin"));
    ASSERT_TRUE(copied.count("Martin.qel"));
    EXPECT_THAT(copied.at("Martin.qel"), HasSubstr("[General]"));
    for (auto* tree : {&copied, &original}) {
        tree->erase("Martin.qel");  // the copy's descriptor has a key of its own
    }
    EXPECT_EQ(copied, original);
    EXPECT_THAT(Run({"info", "copies/Martin"}).out, HasSubstr("Raison sociale"));
}
