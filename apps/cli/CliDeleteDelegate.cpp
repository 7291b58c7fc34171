/*
 * Answers a folder deletion's questions from the command line: confirmation and password go
 * through CliPrompter, while the fiscal years come from the set given at construction. Errors and
 * the final text are printed as they arrive, and a shown error is remembered.
 */
#include "apps/cli/CliDeleteDelegate.h"

#include "apps/cli/CliOutput.h"
#include "apps/cli/CliPrompter.h"
#include "operations/CDlgChoixExercices.h"
#include "outside/qeltools/MaintenancePassword.h"
#include "outside/rizar32/CCryptPassword.h"
#include "password/QelFolderPasswordDlg.h"

CliDeleteDelegate::CliDeleteDelegate(bool assumeYes, std::set<int> exercices)
    : m_exercices(std::move(exercices)), m_assumeYes(assumeYes) {}

void CliDeleteDelegate::ShowError(int, const Chaine&, const Chaine& description) {
    m_showedError = true;
    CliOutput::Fail(CliOutput::kFailed, CliOutput::Shown(description));  // paths with "/" here
}

bool CliDeleteDelegate::Confirm(const Chaine& question) {
    return CliPrompter::AskYesNo(question, m_assumeYes);
}

bool CliDeleteDelegate::AskPassword(const CCryptPassword& password, unsigned promptId) {
    // The typed text is accepted when it matches the folder's own password or is a valid
    // maintenance password for this purpose.
    return CliPrompter::AskSecret(Chaine::Load(promptId), [&password](const Chaine& typed) {
        return password.Is(typed) ||
               IsValidMaintenancePassword(typed, QelFolderPasswordDlg::kMaintenancePurpose);
    });
}

void CliDeleteDelegate::ShowDone(const Chaine& text) {
    CliOutput::Print(CliOutput::OneLine(text));
}

bool CliDeleteDelegate::ChooseExercices(const QelFolder& folder, const Chaine& shortName,
                                        PTableau<unsigned int>& chosen) {
    CDlgChoixExercices::ForEachExercice(folder, shortName, [&](unsigned int n, const Chaine&) {
        // An empty set selects every year. With {2, 5} and a folder holding 1, 2 and 3, only 2 is
        // added: 5 is passed over without a message, and the result is still true.
        if (m_exercices.empty() || m_exercices.count(static_cast<int>(n)) != 0) {
            chosen.Add(n);
        }
    });
    return true;
}
