#pragma once
// CliDeleteDelegate: the terminal's side of a folder deletion (QelDelDelegate): the password
// read without echo, the confirmation asked at the terminal (or yes with --yes), the fiscal
// years the command names instead of the choice dialog, and the outcome as one line.

#include <set>

#include "operations/QelDelDelegate.h"

class CliDeleteDelegate : public QelDelDelegate {
public:
    // `exercices`: the fiscal years to delete when the folder has other than one (empty: all).
    CliDeleteDelegate(bool assumeYes, std::set<int> exercices);

    void ShowError(int code, const Chaine& file, const Chaine& description = Chaine()) override;
    bool Confirm(const Chaine& question) override;
    bool AskPassword(const CCryptPassword& password, unsigned promptId) override;
    void ShowDone(const Chaine& text) override;
    bool ChooseExercices(const QelFolder& folder, const Chaine& shortName,
                         PTableau<unsigned int>& chosen) override;

    // Whether an error was shown.
    bool ShowedError() const { return m_showedError; }

private:
    std::set<int> m_exercices;
    bool m_assumeYes;
    bool m_showedError = false;
};
