#include <gtest/gtest.h>

#include "foundation/QelResources.h"
#include "platform/window/CDataExchange.h"
#include "platform/window/CDialog.h"
#include "platform/window/CEdit.h"
#include "platform/window/CProgressCtrl.h"
#include "platform/window/CStatic.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/QelMessageBox.h"
#include "platform/window/ScriptedPrompter.h"

namespace {

// A password dialog of the test: binds its controls and exchanges the typed text.
class PasswordDialog : public CDialog {
public:
    PasswordDialog() : CDialog(28003) {}

    CStatic prompt;
    CEdit edit;
    Chaine typed;
    int inits = 0;
    int destroyed = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 64427, prompt);
        DDX_Control(dx, 64428, edit);
        DDX_Text(dx, 64428, typed);
    }
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        ++inits;
        prompt.SetWindowText("Mot de passe :");
        return true;
    }
    void OnOK() override {
        if (edit.GetWindowText() != Chaine("secret")) {
            edit.SetWindowText(Chaine());
            MessageBeep(MB_ICONEXCLAMATION);
            return;
        }
        CDialog::OnOK();
    }
    void OnDestroy() override { ++destroyed; }
};

class DialogTest : public ::testing::Test {
protected:
    ScriptedPrompter user;
    ScopedHeadlessBackend backend{user};
};

TEST_F(DialogTest, ModalRunBindsControlsAndExchangesData) {
    PasswordDialog dlg;
    user.ActInDialog([](CDialog& d) {
        auto& p = static_cast<PasswordDialog&>(d);
        EXPECT_TRUE(p.edit.HasWindow());
        EXPECT_EQ(d.GetDlgItem(64428), &p.edit);  // the member took the template control's place
        EXPECT_TRUE(p.edit.IsPassword());
        EXPECT_EQ(p.prompt.GetWindowText(), Chaine("Mot de passe :"));
        EXPECT_TRUE(d.IsCentred());
        EXPECT_TRUE(d.IsWindowVisible());
        p.edit.UserSetText("faux");
        d.ClickButton(IDOK);  // refused: the field is emptied, with a beep
        EXPECT_TRUE(p.edit.GetWindowText().IsEmpty());
        EXPECT_FALSE(d.IsEnded());
    });
    user.ActInDialog([](CDialog& d) {
        d.GetDlgItem(64428)->UserSetText("secret");
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.typed, Chaine("secret"));
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_EQ(dlg.destroyed, 1);
    EXPECT_FALSE(dlg.HasWindow());
    EXPECT_FALSE(dlg.edit.HasWindow());
    EXPECT_EQ(user.BeepCount(), 1);
    EXPECT_EQ(user.History().back().dialogId, 28003u);
    EXPECT_EQ(user.History().back().result, IDOK);
    EXPECT_TRUE(user.AllAnswered());

    // The same object runs again: a user who does nothing cancels.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.inits, 2);
    EXPECT_FALSE(user.AllAnswered());
}

TEST_F(DialogTest, CancelAndDisabledButtons) {
    PasswordDialog dlg;
    user.ActInDialog([](CDialog& d) {
        d.GetDlgItem(IDOK)->EnableWindow(false);
        d.GetDlgItem(64428)->UserSetText("secret");
        d.ClickButton(IDOK);  // a disabled button does nothing
        EXPECT_FALSE(d.IsEnded());
        d.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.typed.IsEmpty());  // cancel exchanges nothing
}

TEST_F(DialogTest, TemplateTextsFollowTheLanguage) {
    for (int language : {QelResources::kFrench, QelResources::kGerman}) {
        QelResources::SetLanguage(language);
        CDialog dlg(28020);
        ASSERT_TRUE(dlg.Create());
        EXPECT_FALSE(dlg.IsWindowVisible());  // the template does not show it
        const bool german = language == QelResources::kGerman;
        EXPECT_EQ(dlg.GetWindowText(),
                  Chaine::FromUtf8(german ? "Ordner verschieben..." : "Déplacement du dossier..."));
        EXPECT_EQ(dlg.GetDlgItemText(2), Chaine(german ? "Abbrechen" : "Annuler"));
        auto* icon = dynamic_cast<CStatic*>(dlg.GetDlgItem(64444));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetIcon(), QelIcon::Resource(28004));
        dlg.DestroyWindow();
    }
    QelResources::SetLanguage(0);
}

TEST_F(DialogTest, ModelessDialogIsPumpedAndCancelledFromInside) {
    struct Progress : CDialog {
        Progress() : CDialog(28020) {}
        CProgressCtrl bar;
        bool cancelled = false;
        void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 64436, bar); }
        void OnCancel() override {
            if (QelMessageBox("Arrêter ?", MB_YESNO | MB_ICONQUESTION, this) == IDYES) {
                cancelled = true;
            }
        }
    } dlg;
    ASSERT_TRUE(dlg.Create(28020, nullptr));
    dlg.ShowWindow(SW_SHOW);
    dlg.bar.SetRange(0, 10);
    user.ActOnPump(2, [](CDialog& d) { d.ClickButton(IDCANCEL); });
    user.AnswerMessage(IDNO);
    user.ActOnPump(4, [](CDialog& d) { d.ClickButton(IDCANCEL); });
    user.AnswerMessage(IDYES);
    int steps = 0;
    for (int i = 1; i <= 10 && !dlg.cancelled; ++i) {
        dlg.bar.SetPos(i);
        dlg.PumpMessages();
        ++steps;
    }
    EXPECT_EQ(steps, 4);  // No at the 2nd step goes on, Yes at the 4th stops
    EXPECT_EQ(dlg.bar.GetPos(), 4);
    EXPECT_TRUE(dlg.HasWindow());  // a modeless dialog stays until destroyed
    ASSERT_EQ(user.Messages().size(), 2u);
    EXPECT_EQ(user.Messages()[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(user.AllAnswered());
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.bar.HasWindow());
}

TEST_F(DialogTest, MessageBoxesRecordWhatWasAskedAndAnswerSafely) {
    struct Case {
        UINT type;
        int unanswered;
    };
    const Case cases[] = {{MB_OK | MB_ICONERROR, IDOK},
                          {MB_YESNO | MB_ICONQUESTION, IDNO},
                          {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL}};
    for (const Case& c : cases) {
        user.Clear();
        EXPECT_EQ(QelMessageBox("Texte", c.type), c.unanswered);
        ASSERT_EQ(user.Messages().size(), 1u);
        EXPECT_FALSE(user.Messages()[0].answered);
        EXPECT_EQ(user.Messages()[0].type, c.type);
    }
    user.Clear();
    user.AnswerMessage(IDYES);
    EXPECT_EQ(QelMessageBox(64408, MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(user.Messages()[0].text, QelResources::String(64408));
    EXPECT_TRUE(user.AllAnswered());
}

TEST_F(DialogTest, MissingTemplateOrControlFails) {
    CDialog none(4711);
    EXPECT_EQ(none.DoModal(), -1);
    EXPECT_FALSE(none.Create());

    struct WrongId : CDialog {
        WrongId() : CDialog(28003) {}
        CEdit edit;
        bool exchanged = true;
        void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 99, edit); }
        bool OnInitDialog() override {
            exchanged = UpdateData(false);
            return true;
        }
    } wrong;
    ASSERT_TRUE(wrong.Create());
    EXPECT_FALSE(wrong.exchanged);
    EXPECT_FALSE(wrong.edit.HasWindow());
}

TEST_F(DialogTest, EndDialogDuringInitialisationSkipsTheRun) {
    struct Quick : CDialog {
        Quick() : CDialog(28003) {}
        bool OnInitDialog() override {
            EndDialog(IDOK);
            return true;
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.History().empty());
}

}  // namespace
