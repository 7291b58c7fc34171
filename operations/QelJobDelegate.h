#pragma once
// QelJobDelegate: what a long folder job (a copy or a move) tells its user and asks of them,
// apart from how it is shown: the progress window of the applications (QelCopyFolderDlg) is
// one delegate, the command-line tool's terminal line another.
//
// The job calls it on the thread that runs it, often (each call is a chance to process the
// user's input); a false answer from Progress or ShowAction, or IsCancelled, means that the user
// has cancelled, and the job then undoes what it did.

#include "foundation/Chaine.h"

class QelJobDelegate {
public:
    virtual ~QelJobDelegate() = default;

    // The job starts: it will report positions from lower to upper (its objects).
    virtual void SetRange(int lower, int upper) = 0;
    // Shown to the user from now on.
    virtual void Show() {}
    // A step of unknown length comes (locking the files): the progress moves on its own until
    // the next Progress.
    virtual void ShowBusy() {}
    // Position reached; a non-empty text says what is being done (a label and a path). False
    // once cancelled.
    virtual bool Progress(int position, const Chaine& text) = 0;
    // What is being done now, the position unchanged. False once cancelled.
    virtual bool ShowAction(const Chaine& text) = 0;
    // The job failed with an error code about `file` (the engine's negative codes or the
    // platform's); a non-empty description takes the place of the code's own text.
    virtual void ShowError(int code, const Chaine& file, const Chaine& description = Chaine()) = 0;
    virtual bool IsCancelled() const = 0;
};
