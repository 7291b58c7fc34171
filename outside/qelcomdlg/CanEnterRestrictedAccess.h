#pragma once
// Restricted access: asks the user for a maintenance password valid for `purpose` in a dialog of
// QelComDlg (template 29001) and tells whether the restricted operation may go on.

#include "foundation/Chaine.h"
#include "platform/window/WinTypes.h"

class CWnd;

// True when the user typed a maintenance password that is valid for `purpose`. False when the
// user cancelled, or when no maintenance password is configured for the purpose (then nothing
// is asked). `reserved` must be 0.
bool CanEnterRestrictedAccess(const char* purpose, DWORD reserved = 0, CWnd* parent = nullptr);
