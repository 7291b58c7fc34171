#pragma once
// A Prompter for tests: a queue of answers given in advance, and a record of what was asked.
//
//   ScriptedPrompter user;
//   user.AnswerMessage(IDYES);                        // the next message box
//   user.ActInDialog([](CDialog& d) {                 // the next modal dialog (one action)
//       d.GetDlgItem(64428)->UserSetText("secret");
//       d.ClickButton(IDOK);
//   });
//   user.ActOnPump(3, [](CDialog& d) { d.ClickButton(IDCANCEL); });  // at the 3rd pump
//
// A modal dialog takes dialog actions from the front of the queue until it ends; when the front
// is not a dialog action, the dialog is ended with IDCANCEL and this is recorded as unanswered.
// A message box takes a message answer from the front; without one it gets the safe answer
// (IDOK for MB_OK, IDNO for Yes/No, IDCANCEL otherwise), also recorded as unanswered.

#include <deque>
#include <functional>
#include <vector>

#include "platform/window/Prompter.h"

class ScriptedPrompter : public Prompter {
public:
    enum class What { kMessage, kDialog, kBeep };
    struct Asked {
        What what;
        Chaine text;     // message text, or the dialog's title when it ended
        Chaine caption;  // message caption
        UINT type = 0;   // message-box type, or beep type
        UINT dialogId = 0;
        int result = 0;  // the answer given, or the dialog's result
        bool answered = true;
    };

    void AnswerMessage(int result);
    void ActInDialog(std::function<void(CDialog&)> action);
    // `action` runs at the pump numbered `pumpNumber` (1 = the next pump) of any modeless dialog.
    void ActOnPump(int pumpNumber, std::function<void(CDialog&)> action);

    int MessageBox(const Chaine& text, const Chaine& caption, UINT type) override;
    void RunModal(CDialog& dialog) override;
    void Pump(CDialog& dialog) override;
    void Beep(UINT type) override;

    const std::vector<Asked>& History() const { return m_history; }
    // The message boxes shown, in order.
    std::vector<Asked> Messages() const;
    int BeepCount() const;
    int PumpCount() const { return m_pumps; }
    bool AllAnswered() const;  // nothing went unanswered
    bool QueueEmpty() const { return m_queue.empty(); }
    void Clear();

private:
    struct Answer {
        What what;
        int result = 0;
        std::function<void(CDialog&)> action;
    };
    struct PumpAction {
        int at;
        std::function<void(CDialog&)> action;
    };

    std::deque<Answer> m_queue;
    std::vector<PumpAction> m_pumpActions;
    std::vector<Asked> m_history;
    int m_pumps = 0;
};
