#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/window/CDialog.h"
#include "platform/window/CProgressCtrl.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/TerminalPrompter.h"

namespace {

// A terminal whose input is given and whose output is kept.
class Terminal {
public:
    explicit Terminal(const std::string& input)
        : m_input(input),
          m_in(fmemopen(m_input.data(), m_input.size(), "r")),
          m_out(open_memstream(&m_buffer, &m_size)) {}
    ~Terminal() {
        std::fclose(m_in);
        std::fclose(m_out);
        std::free(m_buffer);
    }
    TerminalPrompter& Prompter() { return m_prompter; }
    std::string Output() {
        std::fflush(m_out);
        return std::string(m_buffer, m_size);
    }

private:
    std::string m_input;
    std::FILE* m_in;
    char* m_buffer = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_out;
    TerminalPrompter m_prompter{m_in, m_out};
};

TEST(TerminalPrompter, QuestionsReadTheAnswerAndEndOfInputRefuses) {
    Terminal t("o\nn\n");
    EXPECT_EQ(t.Prompter().MessageBox("Continuer ?", "Qel", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(t.Prompter().MessageBox("Continuer ?", "Qel", MB_YESNO), IDNO);
    EXPECT_EQ(t.Prompter().MessageBox("Continuer ?", "Qel", MB_YESNO), IDNO);  // nothing more to read
    EXPECT_EQ(t.Prompter().MessageBox("Fini.", "Qel", MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_NE(t.Output().find("Fini."), std::string::npos);
}

TEST(TerminalPrompter, DialogFieldsAreAskedThenOk) {
    Terminal t("motdepasse\no\n");
    ScopedHeadlessBackend backend(t.Prompter());
    struct Password : CDialog {
        Password() : CDialog(28003) {}
        bool OnInitDialog() override {
            SetDlgItemText(64427, Chaine::FromUtf8("Tapez le mot de passe :"));
            return CDialog::OnInitDialog();
        }
        Chaine typed;
        void OnOK() override {
            typed = GetDlgItemText(64428);
            CDialog::OnOK();
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.typed, Chaine("motdepasse"));
    EXPECT_NE(t.Output().find("Tapez le mot de passe :"), std::string::npos);

    Terminal ended("");
    backend->SetPrompter(ended.Prompter());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(TerminalPrompter, PumpedDialogShowsChangedTextsAndProgress) {
    Terminal t("");
    ScopedHeadlessBackend backend(t.Prompter());
    CDialog dlg(28020);
    ASSERT_TRUE(dlg.Create());
    auto* bar = dynamic_cast<CProgressCtrl*>(dlg.GetDlgItem(64436));
    ASSERT_NE(bar, nullptr);
    bar->SetRange(0, 200);
    dlg.SetDlgItemText(64442, "Alpha SA");
    dlg.PumpMessages();
    dlg.SetDlgItemText(64438, "Copie: Infos.btr");
    bar->SetPos(5);  // still below 10 %
    dlg.PumpMessages();
    bar->SetPos(100);
    dlg.PumpMessages();
    dlg.PumpMessages();  // nothing new
    const std::string out = t.Output();
    EXPECT_NE(out.find("Alpha SA\n"), std::string::npos);
    EXPECT_NE(out.find("Veuillez patienter"), std::string::npos);
    EXPECT_NE(out.find("Copie: Infos.btr\n"), std::string::npos);
    EXPECT_NE(out.find("[0 %]\n"), std::string::npos);
    EXPECT_NE(out.find("[50 %]\n"), std::string::npos);
    EXPECT_EQ(out.find("Copie: Infos.btr"), out.rfind("Copie: Infos.btr"));
}

}  // namespace
