// The progress line of the long commands: drawn on a terminal only (or with --progress), with
// files, bytes, rate and time left, never complete before the run has succeeded, and never cut
// inside a UTF-8 character.
#include <gmock/gmock.h>

#include "apps/cli/CliProgress.h"
#include "support/SmallDisk.h"
#include "tests/apps/JsonReader.h"
#include "tests/apps/ToolRunner.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

namespace {

int Columns(const std::string& s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

TEST(ProgressLine, ShowsTheWorkAndNeverCompletesEarly) {
    const std::string half = CliProgress::Line(5, 10, 500'000, 1'000'000, 2.0, false, "", 200);
    EXPECT_EQ(CliProgress::Percent(0, 0, 250, 1000, false), 25) << "bytes when files are not counted";
    EXPECT_THAT(half, HasSubstr("[##########..........]  50 %"));
    EXPECT_THAT(half, HasSubstr("5/10"));
    EXPECT_THAT(half, HasSubstr("500.0 kB/1.0 MB"));
    EXPECT_THAT(half, HasSubstr("250.0 kB/s"));
    EXPECT_THAT(half, HasSubstr("0:02"));  // time left
    // Everything counted but the run not over (the last rename, a failure still possible).
    const std::string counted = CliProgress::Line(10, 10, 1'000'000, 1'000'000, 2.0, false, "", 200);
    EXPECT_THAT(counted, HasSubstr(" 99 %"));
    EXPECT_THAT(counted, Not(HasSubstr("100 %")));
    EXPECT_THAT(CliProgress::Line(10, 10, 1'000'000, 1'000'000, 2.0, true, "", 200), HasSubstr("100 %"));
    // Unknown parts are left out: no "0/0".
    EXPECT_THAT(CliProgress::Line(0, 0, 10, 100, 0, false, "", 200), Not(HasSubstr("/0")));
}

TEST(ProgressLine, FitsTheTerminalWithoutCuttingACharacter) {
    const std::string action = "Dossiers/Société Müller/Übersicht-Ελληνικά-東京.dat";
    for (int width = 10; width <= 90; ++width) {
        const std::string line = CliProgress::Line(3, 7, 300, 700, 1.0, false, action, width);
        ASSERT_TRUE(IsUtf8(line)) << width << ": " << line;
        EXPECT_LE(Columns(line), width) << line;
    }
    EXPECT_EQ(CliProgress::Fit("éèàù", 2), "éè");
    EXPECT_EQ(CliProgress::Fit("東京", 1), "東");
    EXPECT_EQ(CliProgress::Fit("abc", 5), "abc");
}

TEST_F(ToolTest, TheProgressLineIsForTerminals) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"copy", "samples/Martin", "copies/Martin"},
                                               {"backup", "samples/Martin", "martin.zip"},
                                               {"restore", "martin.zip", "restored/Martin"},
                                               {"move", "copies/Martin", "moved/Martin"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ToolResult terminal = RunToolOnTerminal(args, Dir(), nullptr);
        ASSERT_EQ(terminal.status, 0) << terminal.out;
        EXPECT_THAT(terminal.out, HasSubstr("\r[####################] 100 %"));
        EXPECT_THAT(terminal.out, HasSubstr(" kB"));
        // One line redrawn in place: the bar is never followed by a line feed before it is done.
        const std::size_t done = terminal.out.find("100 %");
        EXPECT_EQ(terminal.out.substr(0, done).find('\n'), std::string::npos) << terminal.out;
    }
    // A pipe gets no progress unless asked for.
    const ToolResult piped = Run({"copy", "samples/Martin", "again/Martin"});
    ASSERT_EQ(piped.status, 0);
    EXPECT_THAT(piped.err, Not(HasSubstr("%")));
    const ToolResult asked = Run({"--progress", "backup", "samples/Martin", "again.zip"});
    ASSERT_EQ(asked.status, 0);
    EXPECT_THAT(asked.err, HasSubstr("100 %"));
    EXPECT_THAT(asked.err, Not(HasSubstr("\r")));
    // --json keeps standard error to the messages.
    EXPECT_THAT(RunToolOnTerminal({"--json", "backup", "samples/Martin", "json.zip"}, Dir(), nullptr).out,
                Not(HasSubstr("%")));
}

TEST_F(ToolTest, AFailedRunNeverShowsCompleteProgress) {
    SmallDisk disk(Dir("full"), "8k");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--progress", "backup", "samples/Martin", "full/martin.zip"},
                                               {"--progress", "copy", "samples/Martin", "full/Martin"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ToolResult r = Run(args);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_THAT(r.err, Not(HasSubstr("100 %")));
    }
}
