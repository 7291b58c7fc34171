// The progress dialog of a copy or move: title, labels, fonts, icons, bar, status line, the
// confirmed cancel and the error messages.

#include "foundation/ErrorText.h"
#include "operations/QelCopyFolderDlg.h"
#include "platform/window/QelIcon.h"
#include "tests/operations/CopyFixture.h"

namespace {

using DlgTest = CopyTest;

std::unique_ptr<QelCopyFolderDlg> Shown(bool move) {
    auto dialog = std::make_unique<QelCopyFolderDlg>();
    dialog->m_bMove = move;
    dialog->m_sSourcePath = "/data/Acme/Acme.qal";
    dialog->m_sDestPath = "/data/Beta/Beta.qbe";
    dialog->m_sSourceRaison = "Acme";
    dialog->m_sSourceApp = "Alpha";
    EXPECT_TRUE(dialog->Create(QelCopyFolderDlg::IDD));
    return dialog;
}

TEST_F(DlgTest, CopyAndMoveTitlesLabelsFontsAndIcons) {
    auto copy = Shown(false);
    EXPECT_EQ(copy->GetWindowText(), Chaine::Load(64409));
    EXPECT_EQ(copy->GetDlgItemText(QelCopyFolderDlg::kSourceCompany), "Acme");
    EXPECT_EQ(copy->GetDlgItemText(QelCopyFolderDlg::kSourcePath), "/data/Acme/Acme.qal");
    EXPECT_EQ(copy->GetDlgItemText(QelCopyFolderDlg::kSourceApplication), "Alpha");
    EXPECT_EQ(copy->m_SourceRaison.GetFont()->Spec().pointTenths, 160);
    EXPECT_EQ(copy->m_DestRaison.GetFont()->Spec().face, "Arial");
    EXPECT_EQ(copy->m_DestApp.GetFont()->Spec().pointTenths, 110);
    EXPECT_EQ(copy->m_SourceIcon.GetIcon(), QelIcon::FileType("/data/Acme/Acme.qal"));
    EXPECT_EQ(copy->m_DestIcon.GetIcon(), QelIcon::FileType("/data/Beta/Beta.qbe"));
    EXPECT_TRUE(copy->IsCentred());

    auto move = Shown(true);
    EXPECT_EQ(move->GetWindowText(), Chaine::FromUtf8("Déplacement du dossier..."));
}

TEST_F(DlgTest, ProgressWithoutTextKeepsTheStatusLine) {
    auto dialog = Shown(false);
    dialog->SetRange(0, 10);
    EXPECT_TRUE(dialog->ShowAction("Verrouillage: x"));
    EXPECT_TRUE(dialog->Progress(4, ""));
    EXPECT_EQ(dialog->m_Progress.GetPos(), 4);
    EXPECT_EQ(dialog->GetDlgItemText(QelCopyFolderDlg::kStatus), "Verrouillage: x");
    EXPECT_TRUE(dialog->Progress(5, "Copie: y"));
    EXPECT_EQ(dialog->GetDlgItemText(QelCopyFolderDlg::kStatus), "Copie: y");
    EXPECT_EQ(m_user.PumpCount(), 3);
}

TEST_F(DlgTest, CancelIsAskedOnceAndOnlyYesStopsTheOperation) {
    auto dialog = Shown(false);
    m_user.AnswerMessage(IDNO);
    dialog->ClickButton(IDCANCEL);
    EXPECT_TRUE(dialog->Progress(1, ""));
    m_user.AnswerMessage(IDYES);
    dialog->ClickButton(IDCANCEL);
    EXPECT_FALSE(dialog->Progress(2, ""));
    EXPECT_FALSE(dialog->ShowAction("Déverrouillage: x"));
    EXPECT_TRUE(dialog->HasWindow());  // a modeless window stays for the undo steps
    dialog->ClickButton(IDCANCEL);     // not asked again
    ASSERT_EQ(m_user.Messages().size(), 2u);
    EXPECT_EQ(m_user.Messages()[0].text, Chaine::Load(64408));
    EXPECT_EQ(m_user.Messages()[0].type, MB_YESNO | MB_ICONQUESTION);
}

struct ErrorCase {
    int code;
    Chaine description;
};

TEST_F(DlgTest, ErrorMessagesForEveryKindOfCode) {
    QelCopyFolderDlg dialog;  // no window needed
    dialog.ShowError(32, "/data/Acme/Infos.btr");
    const std::vector<ErrorCase> cases = {
        {-10, Chaine::Load(64418) + "\r\n"},
        {-2, Chaine::Load(64418) + "\r\n"},
        {-1, Chaine::Load(64419) + "\r\n"},
        {-3, Chaine::Load(64420) + "\r\n"},
        {-4, Chaine::Load(64421) + "\r\n"},
        {-7, "\r\n"},
        {183, ErrorText(183)},
        {5000, ErrorText(5000)},
    };
    for (const ErrorCase& c : cases) {
        dialog.ShowError(c.code, "/data/x");
    }
    const auto messages = m_user.Messages();
    ASSERT_EQ(messages.size(), cases.size() + 1);
    EXPECT_EQ(messages[0].text, Chaine::Load(64422));
    EXPECT_EQ(messages[0].type, MB_OK | MB_ICONERROR);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(messages[i + 1].text,
                  Chaine::FormatResource(28019, cases[i].description, cases[i].code, "/data/x"))
            << cases[i].code;
        EXPECT_EQ(messages[i + 1].type, MB_OK | MB_ICONERROR);
    }
    EXPECT_NE(messages.back().text.Find("Erreur Windows : 5000"), -1);
}

}  // namespace
