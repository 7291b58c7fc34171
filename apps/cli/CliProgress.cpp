/*
 * Turns counts of files and bytes into a progress line on standard error. Update raises the counts
 * and decides whether a redraw is due, then Draw hands them with the elapsed time to Line, which
 * builds the text with the help of Percent, Bytes and Fit. Finish ends the line once, and the
 * destructor calls it as failed for a run that did not get there. Measure walks a path to count
 * the files and bytes under it.
 */
#include "apps/cli/CliProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "apps/cli/CliOutput.h"
#include "apps/cli/CliStrings.h"

namespace {

constexpr int kBarWidth = 20;
constexpr int kDefaultWidth = 80;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

int TerminalWidth() {
    winsize size{};
    // The call can succeed and still report 0 columns, so that case also falls back to the default
    // width.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return kDefaultWidth;
}

std::string Text(unsigned id, const std::string& a, const std::string& b = std::string()) {
    return Chaine::FormatResource(id, Chaine::FromUtf8(a), Chaine::FromUtf8(b)).ToUtf8();
}

std::string Duration(double seconds) {
    // Adding 0.5 before the cut rounds to the nearest second: 59.6 gives "1:00", and 3725 gives
    // "1:02:05".
    const auto s = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    }
    return text;
}

// Characters (not bytes) of a UTF-8 text.
int Columns(const std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts each
    // character once.
    return static_cast<int>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// With --progress and no terminal, m_shown is true and m_terminal false: the lines are then
// written one below the other instead of redrawn in place.
CliProgress::CliProgress(std::uint64_t files, std::uint64_t bytes)
    : m_totalFiles(files), m_totalBytes(bytes), m_shown(Drawn()), m_terminal(::isatty(STDERR_FILENO) != 0) {}

bool CliProgress::Drawn() {
    return !CliOutput::CurrentMode().json &&
           (::isatty(STDERR_FILENO) != 0 || CliOutput::CurrentMode().progress);
}

CliProgress::~CliProgress() {
    Finish(false);
}

void CliProgress::Update(std::uint64_t files, std::uint64_t bytes, const std::string& action) {
    // A smaller count than the one already held is ignored, so the bar does not run backwards.
    m_files = std::max(m_files, files);
    m_bytes = std::max(m_bytes, bytes);
    if (!action.empty()) {
        m_action = action;
    }
    // A terminal's line is redrawn a few times a second; without one, a line goes out at each
    // tenth of the work, so that a log stays short.
    const int percent = Percent(m_files, m_totalFiles, m_bytes, m_totalBytes, false);
    const auto now = std::chrono::steady_clock::now();
    // m_lastPercent starts at -1, which makes the first call due in both cases. Without a
    // terminal, going from 19 to 20 percent then writes a line, while going from 20 to 29 does
    // not.
    const bool due = m_terminal ? now - m_lastDraw >= kRedrawEvery || percent != m_lastPercent
                                : m_lastPercent < 0 || percent / 10 != m_lastPercent / 10;
    if (due) {
        m_lastDraw = now;
        m_lastPercent = percent;
        Draw(false);
    }
}

void CliProgress::Finish(bool succeeded) {
    if (m_finished) {
        return;
    }
    // Set before anything is drawn, so the destructor's Finish(false) after a Finish(true) does
    // nothing.
    m_finished = true;
    if (!m_shown) {
        return;
    }
    if (succeeded) {
        // The last reported counts may lie below the totals; raising them makes the final line
        // agree with its 100 %. An unknown total of 0 leaves the count as it is.
        m_files = std::max(m_files, m_totalFiles);
        m_bytes = std::max(m_bytes, m_totalBytes);
        m_action.clear();
        Draw(true);
    }
    // The redrawn line has no line break yet, and without one the next output would start on it.
    // Off a terminal, Draw has already ended each line.
    if (m_terminal) {
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

void CliProgress::Draw(bool complete) {
    if (!m_shown) {
        return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const int width = m_terminal ? TerminalWidth() - 1 : 1000;  // the last column would wrap
    const std::string line =
        Line(m_files, m_totalFiles, m_bytes, m_totalBytes, seconds, complete, m_action, width);
    if (m_terminal) {
        std::fprintf(stderr, "\r%s\x1b[K", line.c_str());  // erase what a longer line left
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
}

std::string CliProgress::Line(std::uint64_t files, std::uint64_t totalFiles, std::uint64_t bytes,
                              std::uint64_t totalBytes, double seconds, bool complete,
                              const std::string& action, int width) {
    const int percent = Percent(files, totalFiles, bytes, totalBytes, complete);
    // The division rounds down, so 48 percent fills 9 of the 20 cells and 99 percent fills 19:
    // only a complete run fills the bar.
    const int filled = percent * kBarWidth / 100;
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
    char number[16];
    std::snprintf(number, sizeof number, "%3d %%", percent);
    line += number;
    if (totalFiles > 0) {
        // More files may be done than were counted at the start; the cap avoids showing something
        // like 251/250.
        line += "  " + Text(CliStrings::kProgressFiles, std::to_string(std::min(files, totalFiles)),
                            std::to_string(totalFiles));
    }
    if (totalBytes > 0) {
        line += "  " + Bytes(std::min(bytes, totalBytes)) + "/" + Bytes(totalBytes);
    }
    // In the first half second the elapsed time is too short for a steady rate or estimate.
    if (seconds > 0.5 && !complete) {
        if (bytes > 0) {
            line += "  " + Bytes(static_cast<std::uint64_t>(static_cast<double>(bytes) / seconds)) + "/s";
        }
        if (percent > 0) {  // the time the share done took, for what is left
            // At 48 percent after 15 seconds, 15 * 52 / 48 is 16.25, shown as 0:16.
            line += "  " + Text(CliStrings::kProgressLeft, Duration(seconds * (100 - percent) / percent));
        }
    }
    // The 2 is for the spaces in front of the action, which is added only if at least one column
    // is left for it.
    if (!action.empty() && Columns(line) + 2 < width) {
        line += "  " + Fit(action, width - Columns(line) - 2);
    }
    // On a narrow terminal the parts before the action can already be too wide, and a wrapped line
    // could not be redrawn in place with "\r".
    return Fit(line, width);
}

int CliProgress::Percent(std::uint64_t files, std::uint64_t totalFiles, std::uint64_t bytes,
                         std::uint64_t totalBytes, bool complete) {
    if (complete) {
        return 100;
    }
    // The files when they are counted (the engines report them; a moved directory has no bytes
    // of its own), else the bytes.
    const double fraction = totalFiles > 0   ? static_cast<double>(files) / static_cast<double>(totalFiles)
                            : totalBytes > 0 ? static_cast<double>(bytes) / static_cast<double>(totalBytes)
                                             : 0.0;
    // Even with all files counted the result stays at 99, since the run can still fail after the
    // last one.
    return std::min(static_cast<int>(fraction * 100), 99);
}

std::string CliProgress::Fit(const std::string& text, int columns) {
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes stop the test before seen++, so only character starts are counted.
        // For "añb" and 2 columns, the cut falls at byte 3, where "b" starts, and both bytes of
        // "ñ" are kept.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == columns) {
            return text.substr(0, i);  // `i` starts a character: nothing of it is kept
        }
    }
    return text;
}

CliProgress::Work CliProgress::Measure(const std::string& path) {
    Work work;
    std::error_code ec;
    const auto add = [&work](const std::filesystem::directory_entry& entry) {
        std::error_code sizeError;
        if (entry.is_regular_file(sizeError)) {
            ++work.files;
            work.bytes += entry.file_size(sizeError);
        }
    };
    const std::filesystem::directory_entry top(path, ec);
    // A path that names a single file is counted here; a directory is not a regular file and adds
    // nothing itself.
    add(top);
    if (top.is_directory(ec)) {
        // An error ends the walk without an exception, and the counts gathered so far are
        // returned.
        for (std::filesystem::recursive_directory_iterator it(path, ec), end; !ec && it != end;
             it.increment(ec)) {
            add(*it);
        }
    }
    return work;
}

std::string CliProgress::Bytes(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"B", "kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // Units are decimal, so 1234567 becomes "1.2 MB". The limit on unit keeps the index inside the
    // table, and larger amounts stay in TB.
    while (value >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
    return text;
}
