#pragma once
// The backend that renders the window models and runs what needs a user: modal runs, message
// pumping, message boxes, the beep, window timers. One backend serves the process; the headless
// one is in place until another is installed.

#include <memory>

#include "foundation/Chaine.h"
#include "platform/window/FileDialogPeer.h"
#include "platform/window/WinTypes.h"
#include "platform/window/WindowPeer.h"

class CDialog;
class CWnd;

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // The backend in use; Install(nullptr) goes back to the built-in headless backend (whose
    // prompter is the terminal). The installed backend must outlive its use.
    static WindowBackend& Current();
    static void Install(WindowBackend* backend);

    // The peer of a window that has just become one (its parent's peer exists already); null
    // for a backend that shows nothing.
    virtual std::unique_ptr<WindowPeer> CreatePeer(CWnd& window) = 0;
    // The peer of a file dialog's standard part, once the dialog's window and controls exist;
    // null for a backend that shows nothing.
    virtual std::unique_ptr<FileDialogPeer> CreateFileDialogPeer(CFileDialog&) { return nullptr; }
    // Runs a dialog already built, until EndDialog.
    virtual void RunModal(CDialog& dialog) = 0;
    // The dialog's modal run must end (EndDialog was called).
    virtual void EndModal(CDialog& dialog) = 0;
    // Processes what is pending for a modeless dialog (see CDialog::PumpMessages).
    virtual void Pump(CDialog& dialog) = 0;

    virtual int MessageBox(const Chaine& text, const Chaine& caption, UINT type, CWnd* owner) = 0;
    virtual void Beep(UINT type) = 0;

    // Window timers: OnTimer(id) on the window every `elapse` ms until stopped.
    virtual void StartTimer(CWnd& window, UINT_PTR id, UINT elapse) = 0;
    virtual void StopTimer(CWnd& window, UINT_PTR id) = 0;

    // The average character width and the height, in pixels, of a dialog font: a horizontal
    // dialog unit is a quarter of the width, a vertical one an eighth of the height.
    virtual CSize DialogBaseUnits(const Chaine& face, int points) const = 0;
};
