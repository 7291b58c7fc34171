/*
 * Draws a running copy or move as a progress line and passes the user's interrupt back to the job.
 * SetRange creates the line, then Progress and ShowAction update it, and both return false once
 * Going sees an interrupt. An error or a cancel ends the line before its message is printed, so
 * the two do not mix on the terminal.
 */
#include "apps/cli/CliCopyDelegate.h"

#include <sys/stat.h>

#include <algorithm>

#include "apps/cli/CliOutput.h"
#include "apps/cli/CliPrompter.h"
#include "apps/cli/CliStrings.h"
#include "operations/QelCopyFolderDlg.h"

CliCopyDelegate::CliCopyDelegate(std::string source, std::uint64_t bytes)
    : m_source(std::move(source)), m_bytes(bytes) {}

// Positions are counted from lower; a reversed range gives a total of 0 instead of wrapping to a
// huge unsigned value.
void CliCopyDelegate::SetRange(int lower, int upper) {
    m_lower = lower;
    m_progress =
        std::make_unique<CliProgress>(static_cast<std::uint64_t>(std::max(upper - lower, 0)), m_bytes);
}

bool CliCopyDelegate::Progress(int position, const Chaine& text) {
    if (!Going()) {
        return false;
    }
    // The text names the object being processed (a label, then its path below the source
    // folder): the bytes of each one count once the job has moved past it.
    const int done = position - m_lower;
    // With files of 100 and 50 bytes, position 0 measures 100 and counts 0; position 1 adds the
    // 100 and measures 50. A repeated position adds nothing, so no file is counted twice.
    // m_position starts at -1 so that position 0 is seen as a move.
    if (done > m_position) {
        m_bytesDone += m_currentBytes;
        m_position = done;
        const std::string status = text.ToUtf8();
        // The path is what follows from the source directory's first occurrence; a text without it
        // shows no object and counts 0 bytes.
        const std::size_t at = m_source.empty() ? std::string::npos : status.find(m_source);
        m_current = at == std::string::npos ? std::string() : status.substr(at);
        // Measured now (a move takes the file away), and only for a progress line that is drawn.
        struct stat st {};
        const bool file = m_progress && m_progress->Shown() && !m_current.empty() &&
                          ::stat(m_current.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        m_currentBytes = file ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    if (m_progress) {
        m_progress->Update(static_cast<std::uint64_t>(std::max(done, 0)), m_bytesDone, m_current);
    }
    return true;
}

bool CliCopyDelegate::ShowAction(const Chaine& text) {
    if (!Going()) {
        return false;
    }
    if (m_progress) {
        m_progress->Update(static_cast<std::uint64_t>(std::max(m_position, 0)), m_bytesDone, text.ToUtf8());
    }
    return true;
}

void CliCopyDelegate::ShowError(int code, const Chaine& file, const Chaine& description) {
    Finish(false);
    m_showedError = true;
    CliOutput::Fail(CliOutput::kFailed,
                    CliOutput::Shown(QelCopyFolderDlg::ErrorMessage(code, file, description)));
}

bool CliCopyDelegate::IsCancelled() const {
    return CliPrompter::Interrupted();
}

// Dropping the line makes later calls do nothing, so a Finish(true) after an error or a cancel
// cannot draw it complete.
void CliCopyDelegate::Finish(bool succeeded) {
    if (m_progress) {
        m_progress->Finish(succeeded);
        m_progress.reset();
    }
}

bool CliCopyDelegate::Going() {
    if (!IsCancelled()) {
        return true;
    }
    // The job may ask again while it winds down; each call still gets false, but the message is
    // printed once.
    if (!m_cancelSaid) {
        m_cancelSaid = true;
        Finish(false);
        CliOutput::Fail(CliOutput::kCancelled, Chaine::Load(CliStrings::kCancelling));
    }
    return false;
}
