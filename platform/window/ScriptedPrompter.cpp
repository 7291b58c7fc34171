#include "platform/window/ScriptedPrompter.h"

#include <algorithm>
#include <utility>

#include "platform/window/CDialog.h"

namespace {

// The answer a user who does not take part would give: nothing is confirmed.
int SafeAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

}  // namespace

void ScriptedPrompter::AnswerMessage(int result) {
    m_queue.push_back(Answer{What::kMessage, result, {}});
}

void ScriptedPrompter::ActInDialog(std::function<void(CDialog&)> action) {
    m_queue.push_back(Answer{What::kDialog, 0, std::move(action)});
}

void ScriptedPrompter::ActOnPump(int pumpNumber, std::function<void(CDialog&)> action) {
    m_pumpActions.push_back(PumpAction{m_pumps + pumpNumber, std::move(action)});
}

int ScriptedPrompter::MessageBox(const Chaine& text, const Chaine& caption, UINT type) {
    Asked asked{What::kMessage, text, caption, type};
    if (!m_queue.empty() && m_queue.front().what == What::kMessage) {
        asked.result = m_queue.front().result;
        m_queue.pop_front();
    } else {
        asked.result = SafeAnswer(type);
        asked.answered = false;
    }
    m_history.push_back(asked);
    return asked.result;
}

void ScriptedPrompter::RunModal(CDialog& dialog) {
    bool answered = true;
    while (!dialog.IsEnded()) {
        if (m_queue.empty() || m_queue.front().what != What::kDialog) {
            answered = false;
            dialog.EndDialog(IDCANCEL);
            break;
        }
        Answer answer = std::move(m_queue.front());
        m_queue.pop_front();
        answer.action(dialog);
    }
    Asked asked{What::kDialog,          dialog.GetWindowText(), Chaine(), 0,
                dialog.GetTemplateId(), dialog.GetResult()};
    asked.answered = answered;
    m_history.push_back(asked);
}

void ScriptedPrompter::Pump(CDialog& dialog) {
    ++m_pumps;
    auto due = std::find_if(m_pumpActions.begin(), m_pumpActions.end(),
                            [this](const PumpAction& a) { return a.at <= m_pumps; });
    if (due != m_pumpActions.end()) {
        auto action = std::move(due->action);
        m_pumpActions.erase(due);
        action(dialog);
    }
}

void ScriptedPrompter::Beep(UINT type) {
    Asked asked{What::kBeep, Chaine(), Chaine(), type};
    m_history.push_back(asked);
}

std::vector<ScriptedPrompter::Asked> ScriptedPrompter::Messages() const {
    std::vector<Asked> out;
    std::copy_if(m_history.begin(), m_history.end(), std::back_inserter(out),
                 [](const Asked& a) { return a.what == What::kMessage; });
    return out;
}

int ScriptedPrompter::BeepCount() const {
    return static_cast<int>(std::count_if(m_history.begin(), m_history.end(),
                                          [](const Asked& a) { return a.what == What::kBeep; }));
}

bool ScriptedPrompter::AllAnswered() const {
    return std::all_of(m_history.begin(), m_history.end(), [](const Asked& a) { return a.answered; });
}

void ScriptedPrompter::Clear() {
    m_queue.clear();
    m_pumpActions.clear();
    m_history.clear();
    m_pumps = 0;
}
