#pragma once
// Who answers for the user when there are no windows (the headless backend): message boxes,
// modal dialogs and the pumping of modeless ones. Scripted in tests, the terminal in the
// command-line tool.

#include "foundation/Chaine.h"
#include "platform/window/WinTypes.h"

class CDialog;

class Prompter {
public:
    virtual ~Prompter() = default;

    // The button chosen: IDOK, IDCANCEL, IDYES, IDNO.
    virtual int MessageBox(const Chaine& text, const Chaine& caption, UINT type) = 0;
    // Acts as the user in a dialog built and initialised, until it ends (CDialog::IsEnded).
    // A prompter that has nothing more to do ends it with IDCANCEL.
    virtual void RunModal(CDialog& dialog) = 0;
    // A modeless dialog is being pumped: the user may act in it now (click Cancel, ...).
    virtual void Pump(CDialog& dialog) = 0;
    virtual void Beep(UINT type) = 0;
};
