// The folder password dialog run by a scripted user: the right password, wrong ones, the
// maintenance password for lost folder passwords, and cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/QelResources.h"
#include "outside/qeltools/MaintenancePassword.h"
#include "platform/window/CEdit.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "password/QelFolderPasswordDlg.h"

namespace {

class PasswordDlgTest : public CatalogueFixture {
protected:
    ~PasswordDlgTest() override {
        SetMaintenancePassword("LostFolderPassword", "");
        QelResources::SetLanguage(QelResources::kFrench);
    }
    // Types `text` and clicks OK; records what the field holds afterwards when the dialog stays.
    void Type(const char* text) {
        user.ActInDialog([this, text](CDialog& d) {
            d.GetDlgItem(64428)->UserSetText(text);
            d.ClickButton(IDOK);
            if (!d.IsEnded()) {
                leftInField.push_back(d.GetDlgItem(64428)->GetWindowText().ToUtf8());
            }
        });
    }
    void Cancel() {
        user.ActInDialog([](CDialog& d) { d.ClickButton(IDCANCEL); });
    }

    ScriptedPrompter user;
    ScopedHeadlessBackend backend{user};
    std::vector<std::string> leftInField;
};

TEST_F(PasswordDlgTest, TheRightPasswordOpensAtOnceAndShowsTheCompanyAndPrompt) {
    QelFolderPasswordDlg dlg;
    dlg.m_password.SetPlain("s3cret", Chaine::FromUtf8("Société Acme"));
    Chaine caption;
    Chaine prompt;
    user.ActInDialog([&](CDialog& d) {
        caption = d.GetWindowText();
        prompt = d.GetDlgItem(64427)->GetWindowText();
        EXPECT_TRUE(static_cast<CEdit*>(d.GetDlgItem(64428))->IsPassword());
    });
    Type("s3cret");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(caption.ToUtf8(), "Société Acme");
    EXPECT_EQ(prompt, QelResources::String(64388));
    EXPECT_EQ(dlg.GetDialogParent(), nullptr);
    EXPECT_EQ(user.BeepCount(), 0);
    EXPECT_TRUE(user.AllAnswered());
}

TEST_F(PasswordDlgTest, AWrongEntryEmptiesTheFieldAndBeepsUntilTheRightOne) {
    QelFolderPasswordDlg dlg(nullptr, 28056);
    dlg.m_password.SetPlain("s3cret", "Acme");
    QelResources::SetLanguage(QelResources::kGerman);
    Chaine prompt;
    user.ActInDialog([&](CDialog& d) { prompt = d.GetDlgItem(64427)->GetWindowText(); });
    Type("S3CRET");
    Type("");
    Type("s3cret");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(prompt, QelResources::String(28056, QelResources::kGerman));
    EXPECT_EQ(leftInField, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(user.BeepCount(), 2);
    EXPECT_EQ(user.History()[1].type, MB_ICONEXCLAMATION);
    EXPECT_TRUE(user.Messages().empty());  // no message, only the beep
}

TEST_F(PasswordDlgTest, AMaintenancePasswordForLostFolderPasswordsOpensToo) {
    QelFolderPasswordDlg dlg;
    dlg.m_password.SetPlain("s3cret", "Acme");
    Type("support-2026");  // no maintenance password configured yet
    Cancel();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(user.BeepCount(), 1);

    ASSERT_TRUE(SetMaintenancePassword("LostFolderPassword", "support-2026"));
    user.Clear();
    Type("support-2026");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(user.BeepCount(), 0);
}

TEST_F(PasswordDlgTest, CancelClosesWhateverTheFieldHolds) {
    QelFolderPasswordDlg dlg;
    dlg.m_password.SetPlain("s3cret", "Acme");
    user.ActInDialog([](CDialog& d) {
        d.GetDlgItem(64428)->UserSetText("s3cret");
        d.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(user.BeepCount(), 0);
}

}  // namespace
