#pragma once
// CliProgress: the progress line of the long commands (copy, move, backup, restore) on standard
// error: one line redrawn in place with a bar, the files and bytes done of those to do, the rate
// and the time left:
//
//     [##########..........]  48 %  120/250 files  1.2 GB/2.5 GB  85.3 MB/s  0:16 left
//
// It is drawn only when standard error is a terminal, or with --progress (then every redraw is a
// line of its own). It never shows 100 % before the run has succeeded, and a line cut to the
// terminal's width is never cut inside a UTF-8 character. The words come from the string
// resources.

#include <chrono>
#include <cstdint>
#include <string>

class CliProgress {
public:
    // What the run has to do; a count of 0 is unknown (that part is not shown).
    CliProgress(std::uint64_t files, std::uint64_t bytes);
    ~CliProgress();  // ends the line as failed when Finish was not called

    CliProgress(const CliProgress&) = delete;
    CliProgress& operator=(const CliProgress&) = delete;

    // Whether anything is drawn at all.
    bool Shown() const { return m_shown; }
    // Whether a progress line is drawn in this run: what it alone needs (the bytes to do, say) is
    // not measured otherwise.
    static bool Drawn();

    // What is done so far (each part may only grow) and what is being done now (a path, say).
    void Update(std::uint64_t files, std::uint64_t bytes, const std::string& action = std::string());
    // The end: a succeeded run is drawn complete; the line is ended either way.
    void Finish(bool succeeded);

    // One line for a fraction of the work and the counts, at most `width` columns (characters,
    // not bytes), never reaching 100 % unless `complete`. Rate and time left are left out when
    // `seconds` is 0.
    static std::string Line(std::uint64_t files, std::uint64_t totalFiles, std::uint64_t bytes,
                            std::uint64_t totalBytes, double seconds, bool complete,
                            const std::string& action, int width);
    // The share done in percent (of the files when they are counted, else of the bytes), below
    // 100 unless `complete`.
    static int Percent(std::uint64_t files, std::uint64_t totalFiles, std::uint64_t bytes,
                       std::uint64_t totalBytes, bool complete);
    // `text` cut to at most `columns` characters, never inside a UTF-8 sequence.
    static std::string Fit(const std::string& text, int columns);
    // "1.2 GB", "512 B".
    static std::string Bytes(std::uint64_t bytes);

    // The regular files at or below a native path and their bytes: the work of a run over it.
    struct Work {
        std::uint64_t files = 0;
        std::uint64_t bytes = 0;
    };
    static Work Measure(const std::string& path);

private:
    void Draw(bool complete);

    std::uint64_t m_totalFiles;
    std::uint64_t m_totalBytes;
    std::uint64_t m_files = 0;
    std::uint64_t m_bytes = 0;
    std::string m_action;
    bool m_shown;
    bool m_terminal;
    bool m_finished = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_lastDraw{};
    int m_lastPercent = -1;
};
