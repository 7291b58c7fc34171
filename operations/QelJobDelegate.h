#pragma once
// QelJobDelegate: what a long folder job (a copy, a move, a deletion) tells its user and asks
// of them, apart from how it is shown: the progress window of the applications
// (QelCopyFolderDlg) and their message boxes and password dialog (QelDelWindowDelegate) are
// delegates, the command-line tool's terminal another.
//
// The job calls it on the thread that runs it, often (each call is a chance to process the
// user's input); a false answer from Progress or ShowAction, or IsCancelled, means that the user
// has cancelled, and the job then undoes what it did.

#include "foundation/Chaine.h"

class CCryptPassword;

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

    // A yes/no question before a step that cannot be taken back; true for yes. A delegate that
    // cannot ask answers no, and the job does not take the step.
    virtual bool Confirm(const Chaine& question) {
        (void)question;
        return false;
    }
    // The job goes on only once the user has shown that they know `password` (the secret and the
    // text it is bound to, the folder's company name); `promptId`, a string resource, says why it
    // is asked. The delegate checks what is typed (a maintenance password for lost folder
    // passwords stands in for it) and lets the user try again as it sees fit; true once an answer
    // was right, false when the user gave up. The typed text never reaches the job. A delegate
    // that cannot ask answers false.
    virtual bool AskPassword(const CCryptPassword& password, unsigned promptId) {
        (void)password;
        (void)promptId;
        return false;
    }
    // The job ended well; `text` tells the user what was done.
    virtual void ShowDone(const Chaine& text) { (void)text; }
};
