#pragma once
// Message boxes with the platform's icons and buttons, and the beep. They go to the current
// backend: a real message box in Qt, the prompter in the headless backend.

#include "foundation/Chaine.h"
#include "platform/window/WinTypes.h"

class CWnd;

// type: buttons (MB_OK, MB_YESNO, ...) | icon (MB_ICONQUESTION, ...). The caption is the
// running application's name when none is given. IDOK, IDCANCEL, IDYES or IDNO.
int QelMessageBox(const Chaine& text, UINT type = MB_OK, CWnd* owner = nullptr,
                  const Chaine& caption = Chaine());
// The text of string resource `id`.
int QelMessageBox(UINT id, UINT type = MB_OK, CWnd* owner = nullptr);

// The sound of a message type (MB_ICONEXCLAMATION, MB_OK, ...).
void MessageBeep(UINT type);
