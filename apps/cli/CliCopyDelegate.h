#pragma once
// CliCopyDelegate: the terminal's side of a copy or move (QelJobDelegate): the progress line,
// errors as one line on standard error, and Ctrl-C (or SIGTERM, SIGHUP) as the cancel.

#include <cstdint>
#include <memory>
#include <string>

#include "apps/cli/CliProgress.h"
#include "operations/QelJobDelegate.h"

class CliCopyDelegate : public QelJobDelegate {
public:
    // `source`: the folder directory (UTF-8, as the job names its objects) and its bytes (0 when
    // no progress line is drawn: they are not measured then).
    CliCopyDelegate(std::string source, std::uint64_t bytes);

    void SetRange(int lower, int upper) override;
    bool Progress(int position, const Chaine& text) override;
    bool ShowAction(const Chaine& text) override;
    void ShowError(int code, const Chaine& file, const Chaine& description = Chaine()) override;
    bool IsCancelled() const override;

    // The job has ended; only a success is drawn complete.
    void Finish(bool succeeded);
    // Whether an error was shown.
    bool ShowedError() const { return m_showedError; }

private:
    // False once the user has cancelled (said once, the progress line ended).
    bool Going();

    std::string m_source;
    std::uint64_t m_bytes;
    std::unique_ptr<CliProgress> m_progress;
    int m_lower = 0;
    int m_position = -1;
    std::uint64_t m_bytesDone = 0;
    std::uint64_t m_currentBytes = 0;  // of the object being processed, measured as it starts
    std::string m_current;
    bool m_cancelSaid = false;
    bool m_showedError = false;
};
