// The open-folder dialog on a catalogue of folders built on disk: its filter, the folder combo
// and the file part following each other, the fiscal years of the chosen descriptor, and the
// checks of OK (characters, password, a copy or move of the folder that a crash interrupted).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "folder/QelFolder.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "outside/qeltools/QelHostedOptions.h"
#include "outside/qeltools/RecurseCreateDirectory.h"
#include "platform/NativePath.h"
#include "platform/QelCopyFolderRecovery.h"
#include "tests/ui/UiFixture.h"
#include "ui/QelFolderDialog.h"

namespace {

using Action = std::function<void(QelFolderDialog&)>;

QelFolderCombo& Folders(QelFolderDialog& d) {
    return *static_cast<QelFolderCombo*>(d.GetDlgItem(QelFolderDialog::kFolderComboId));
}
CExerciceCombo& Exercices(QelFolderDialog& d) {
    return *static_cast<CExerciceCombo*>(d.GetDlgItem(QelFolderDialog::kExerciceComboId));
}
Chaine SelectedCompany(QelFolderDialog& d) {
    const int sel = Folders(d).GetCurSel();
    return sel < 0 ? Chaine("-") : Folders(d).GetLBText(sel);
}
int IndexOf(const CComboBox& combo, const Chaine& text) {
    for (int i = 0; i < combo.GetCount(); ++i) {
        if (combo.GetLBText(i) == text) {
            return i;
        }
    }
    return -1;
}
// The files (not the folders) of the dialog's list.
std::vector<std::string> ListedFiles(const QelFolderDialog& d) {
    std::vector<std::string> names;
    for (int i = 0; i < d.GetFileListCount(); ++i) {
        if (!d.IsFileListDirectory(i)) {
            names.push_back(d.GetFileListText(i).ToUtf8());
        }
    }
    return names;
}

class FolderDialogTest : public UiFixture {
protected:
    // Runs the dialog: `act` for it, then `nested` for the dialogs it opens, in order. A dialog
    // still open after `act` is cancelled.
    INT_PTR Run(QelFolderDialog& dialog, Action act, std::vector<std::function<void(CDialog&)>> nested = {}) {
        user.ActInDialog([act](CDialog& d) {
            act(static_cast<QelFolderDialog&>(d));
            if (!d.IsEnded()) {
                d.ClickButton(IDCANCEL);
            }
        });
        for (auto& n : nested) {
            user.ActInDialog(n);
        }
        return dialog.DoModal();
    }
};

TEST_F(FolderDialogTest, FilterListsOneEntryPerApplicationAfterTheirCommonPatterns) {
    QelFolderDialog one(0, ".abc", "Gamma", "D");
    EXPECT_EQ(one.GetFilterText(), "Dossiers D (*.abc)|*.abc||");
    EXPECT_EQ(one.GetPatternList(), "");
    EXPECT_EQ(one.m_ofn.templateId, QelFolderDialog::kFolderPanel);
    EXPECT_EQ(one.m_ofn.lpstrInitialDir, FoldersDir());
    EXPECT_EQ(one.m_ofn.Flags, 0x289846u);

    QelFolderDialog two(QelFolderDialog::kExerciceChoice | 0x100, "abc", "Gamma", "D");
    two.AddCompatibleApp("Delta", "E", "..xyz");
    EXPECT_EQ(
        two.GetFilterText(),
        "Tous les dossiers compatibles|*.abc;*..xyz|Dossiers D (*.abc)|*.abc|Dossiers E (*.xyz)|*.xyz||");
    EXPECT_EQ(two.GetPatternList(), "*.abc;*..xyz");
    EXPECT_EQ(two.GetFlags(), 0x102u);
    EXPECT_EQ(two.m_ofn.templateId, QelFolderDialog::kFolderExercicePanel);
    const std::vector<CFileDialog::FileType> types = two.GetFileTypes();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[2].label, "Dossiers E (*.xyz)");  // the filter entry drops one more dot
    EXPECT_EQ(types[2].patterns, "*.xyz");
    EXPECT_EQ(two.GetCompatibleApps()[1].extension, ".xyz");

    // No description: the running application's name for its own short name (in any case).
    QelAppVariables::Set("App.Name", "Alpha Compta");
    EXPECT_EQ(QelFolderDialog(0, "qel", "ALPHA", nullptr).GetCompatibleApps()[0].description, "Alpha Compta");
    EXPECT_EQ(QelFolderDialog(0, "qel", "Beta", "").GetCompatibleApps()[0].description, "Beta");
    QelAppVariables::Remove("App.Name");
}

TEST_F(FolderDialogTest, ChoosingACompanyMovesTheFilePartToItsDescriptorAndListsItsFiscalYears) {
    TestFolders::FolderSpec spec;
    spec.exercices = {{0, "2010"}, 1, 3};
    const Chaine acme = Add("A", "Acme", spec);
    TestFolders::FolderSpec two;
    two.exercices = {0, 2};
    const Chaine beta = Add("B", "Beta SA", two);
    TestFolders::FolderSpec other;
    other.directory = QelPath::DirectoryPart(acme);
    other.application = "Beta";
    other.extension = "bgt";
    other.raisonSociale = "";
    ASSERT_FALSE(TestFolders::Build(other).IsEmpty());
    std::filesystem::path notes = NativePath::ToNative(QelPath::DirectoryPart(acme) + "notes.txt");
    std::ofstream(notes) << "x";

    QelFolderDialog dialog(QelFolderDialog::kExerciceChoice, "qel", "Alpha", nullptr);
    dialog.AddCompatibleApp("Beta", "Beta", "bgt");
    const INT_PTR result = Run(dialog, [&](QelFolderDialog& d) {
        EXPECT_EQ(Folders(d).GetCount(), 2);
        EXPECT_EQ(Folders(d).GetCurSel(), -1);
        EXPECT_EQ(d.GetFolderPath(), FoldersDir() + "/");
        EXPECT_EQ(Exercices(d).GetCount(), 0);  // no folder yet: the fiscal years wait, disabled
        EXPECT_FALSE(Exercices(d).IsWindowEnabled());

        Folders(d).UserSelect(IndexOf(Folders(d), "Acme"));
        EXPECT_EQ(d.GetFolderPath(), QelPath::DirectoryPart(acme));
        EXPECT_EQ(ListedFiles(d), (std::vector<std::string>{"A.bgt", "A.qel"}));
        ASSERT_GE(d.GetFileListSelection(), 0);
        EXPECT_EQ(d.GetFileListText(d.GetFileListSelection()), "A.qel");
        EXPECT_EQ(d.GetPathName(), acme);
        EXPECT_EQ(SelectedCompany(d), "Acme");
        ASSERT_EQ(Exercices(d).GetCount(), 3);
        EXPECT_EQ(Exercices(d).GetLBText(0), "2010");
        EXPECT_TRUE(Exercices(d).IsWindowEnabled());
        EXPECT_EQ(d.GetExercice(), 3);

        // A pattern typed by the user names no file: no company, no fiscal year.
        d.UserSetFileName("*.bgt");
        d.ClickButton(IDOK);
        EXPECT_EQ(ListedFiles(d), (std::vector<std::string>{"A.bgt"}));
        EXPECT_EQ(SelectedCompany(d), "-");
        EXPECT_EQ(Exercices(d).GetCount(), 0);
        EXPECT_FALSE(Exercices(d).IsWindowEnabled());
        EXPECT_EQ(d.GetExercice(), -1);

        // A file of no compatible application: no company, no fiscal year, and OK stays.
        d.UserSetFileName("notes.txt");
        d.ClickButton(IDOK);
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(SelectedCompany(d), "-");
        EXPECT_EQ(Exercices(d).GetCount(), 0);
        EXPECT_FALSE(Exercices(d).IsWindowEnabled());

        // Another company, whose descriptor was selected in the list: the first OK closes.
        Folders(d).UserSelect(IndexOf(Folders(d), "Beta SA"));
        EXPECT_EQ(d.GetPathName(), beta);
        EXPECT_EQ(d.GetExercice(), 2);
        Exercices(d).UserSelect(0);
        d.ClickButton(IDOK);
        EXPECT_TRUE(d.IsEnded());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetPathName(), beta);
    EXPECT_EQ(dialog.GetExercice(), 0);   // remembered after the dialog closed
    EXPECT_EQ(backend->TimerCount(), 0);  // the combo stopped following the catalogue
}

TEST_F(FolderDialogTest, ATypedPathSelectsItsCompanyAndTheFirstOkOnlyShowsItsFiscalYears) {
    TestFolders::FolderSpec spec;
    spec.exercices = {0, 4};
    const Chaine acme = Add("A", "Acme", spec);
    Add("B", "Beta");
    for (const DWORD flags : {DWORD{0}, QelFolderDialog::kExerciceChoice}) {
        QelFolderDialog dialog(flags, "qel", "Alpha", nullptr);
        int oks = 0;
        const INT_PTR result = Run(dialog, [&](QelFolderDialog& d) {
            d.UserSetFileName(acme);
            EXPECT_EQ(SelectedCompany(d), "-");  // typing notifies nobody
            while (!d.IsEnded() && oks < 3) {
                d.ClickButton(IDOK);
                ++oks;
                if (flags != 0 && oks == 1) {
                    EXPECT_FALSE(d.IsEnded());
                    EXPECT_EQ(SelectedCompany(d), "Acme");
                    EXPECT_EQ(Exercices(d).GetCount(), 2);
                    EXPECT_EQ(d.GetExercice(), 4);
                }
            }
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(oks, flags != 0 ? 2 : 1) << flags;
        EXPECT_EQ(dialog.GetPathName(), acme);
        EXPECT_EQ(dialog.GetExercice(), flags != 0 ? 4 : -1);
    }
}

TEST_F(FolderDialogTest, ADescriptorChosenInTheFileListShowsItsFiscalYearsAndTheFirstOkCloses) {
    TestFolders::FolderSpec spec;
    spec.exercices = {0, 1, 5};
    const Chaine acme = Add("A", "Acme", spec);
    QelFolderDialog dialog(QelFolderDialog::kExerciceChoice, "qel", "Alpha", nullptr);
    const INT_PTR result = Run(dialog, [&](QelFolderDialog& d) {
        d.UserBrowse(QelPath::DirectoryPart(acme));
        EXPECT_EQ(SelectedCompany(d), "-");
        int row = -1;
        for (int i = 0; i < d.GetFileListCount(); ++i) {
            row = d.GetFileListText(i) == "A.qel" ? i : row;
        }
        d.UserSelectFileListItem(row);
        EXPECT_EQ(SelectedCompany(d), "Acme");
        EXPECT_EQ(Exercices(d).GetCount(), 3);
        EXPECT_EQ(d.GetExercice(), 5);
        d.ClickButton(IDOK);
        EXPECT_TRUE(d.IsEnded());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetExercice(), 5);
}

TEST_F(FolderDialogTest, OkRefusesAPathWithACharacterTheProgramsCannotTake) {
    struct Case {
        const char* directory;  // UTF-8
        const char* name;       // how the message names the character
    };
    const Case cases[] = {{"Mon dossier", "<espace>"},
                          {"M\xC3\xBCller", "'\xFC'"},
                          {"l'atelier", "'''"},
                          {"Tab\there/Acme", "<tabulation>"}};
    for (const Case& c : cases) {
        TestFolders::FolderSpec spec;
        spec.directory = QelPath::Join(FoldersDir(), Chaine::FromUtf8(c.directory));
        // The library makes no directory with a tab in its name; a user's may have one.
        ASSERT_TRUE(RecurseCreateDirectory(QelPath::ParentDirectory(spec.directory)));
        const Chaine descriptor = TestFolders::Build(spec);
        ASSERT_FALSE(descriptor.IsEmpty()) << c.directory;
        for (const DWORD flags : {DWORD{0}, QelFolderDialog::kNoCharacterCheck}) {
            user.Clear();
            QelFolderDialog dialog(flags, "qel", "Alpha", nullptr);
            const INT_PTR result = Run(dialog, [&](QelFolderDialog& d) {
                d.UserSetFileName(descriptor);
                d.ClickButton(IDOK);
            });
            if (flags == 0) {
                EXPECT_EQ(result, IDCANCEL) << c.directory;
                ASSERT_EQ(user.Messages().size(), 1u);
                EXPECT_EQ(user.Messages()[0].text,
                          Chaine::FormatResource(64404, QelPath::ForDisplay(descriptor), Chaine(c.name)));
                EXPECT_EQ(user.Messages()[0].type, MB_OK | MB_ICONERROR);
            } else {
                EXPECT_EQ(result, IDOK) << c.directory;
                EXPECT_TRUE(user.Messages().empty());
            }
        }
    }
}

TEST_F(FolderDialogTest, OkAsksForTheFolderPasswordUnlessHosted) {
    TestFolders::FolderSpec spec;
    spec.password = "secret";
    const Chaine locked = Add("L", "Locked", spec);
    const Chaine open = Add("O", "Open");
    const auto typing = [](const char* text) {
        return [text](CDialog& d) {
            d.GetDlgItem(64428)->UserSetText(text);
            d.ClickButton(IDOK);
        };
    };
    const auto cancel = [](CDialog& d) { d.ClickButton(IDCANCEL); };
    struct Case {
        const char* what;
        Chaine path;
        bool hosted;
        std::vector<std::function<void(CDialog&)>> prompt;
        INT_PTR result;
        int beeps;
    };
    const Case cases[] = {
        {"right", locked, false, {typing("secret")}, IDOK, 0},
        {"wrong, then cancelled", locked, false, {typing("nope"), cancel}, IDCANCEL, 1},
        {"cancelled", locked, false, {cancel}, IDCANCEL, 0},
        {"no password", open, false, {}, IDOK, 0},
        {"hosted", locked, true, {}, IDOK, 0},
    };
    for (const Case& c : cases) {
        user.Clear();
        QelHostedOptions::SetHosted(c.hosted ? std::optional<bool>(true) : std::nullopt);
        QelFolderDialog dialog(QelFolderDialog::kPasswordCheck, "qel", "Alpha", nullptr);
        const INT_PTR result = Run(
            dialog,
            [&](QelFolderDialog& d) {
                d.UserSetFileName(c.path);
                d.ClickButton(IDOK);
            },
            c.prompt);
        QelHostedOptions::SetHosted(std::nullopt);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(user.BeepCount(), c.beeps) << c.what;
        EXPECT_TRUE(user.Messages().empty()) << c.what;
        EXPECT_TRUE(user.QueueEmpty()) << c.what;
        int prompts = 0;
        for (const ScriptedPrompter::Asked& a : user.History()) {
            prompts += a.what == ScriptedPrompter::What::kDialog && a.dialogId == 28003 ? 1 : 0;
        }
        EXPECT_EQ(prompts, c.prompt.empty() ? 0 : 1) << c.what;
    }
}

TEST_F(FolderDialogTest, AnUnreadableCompanyRecordStopsThePasswordCheckWithItsError) {
    const Chaine descriptor = Add("R", "Record");
    std::filesystem::remove(NativePath::ToNative(QelPath::DirectoryPart(descriptor) + "Infos.btr"));
    Chaine name;
    QelFolder probe(descriptor);
    ASSERT_EQ(probe.GetRaisonSociale(name), 0);

    QelFolderDialog dialog(QelFolderDialog::kPasswordCheck, "qel", "Alpha", nullptr);
    const INT_PTR result = Run(dialog, [&](QelFolderDialog& d) {
        d.UserSetFileName(descriptor);
        d.ClickButton(IDOK);
        EXPECT_FALSE(d.IsEnded());
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, Chaine::FormatResource(64401, probe.GetLastError()));
    EXPECT_EQ(user.Messages()[0].type, MB_OK | MB_ICONERROR);
}

// OK rolls back a copy into the chosen folder whose process died before it opens; a copy that
// goes on (its journal locked) or a damaged journal refuse the folder, with nothing deleted. A
// journal's lock goes with the open that holds it, as it goes with a killed process.
TEST_F(FolderDialogTest, OkRollsBackADeadCopyIntoTheFolderAndRefusesOneUnderWay) {
    const Chaine descriptor = Add("J", "Journal");
    const std::string dir = NativePath::ToNative(QelPath::DirectoryPart(descriptor));
    const std::string copied = dir + "/copied.dat";
    QelCopyFolderRecovery::Plan plan;
    plan.runId = "t1";
    plan.sourceDir = dir + "-elsewhere";
    plan.destDir = dir;
    plan.destDescriptor = NativePath::ToNative(descriptor);
    plan.hadDestDescriptor = true;
    std::ifstream in(plan.destDescriptor, std::ios::binary);
    plan.destDescriptorBytes.assign(std::istreambuf_iterator<char>(in), {});
    plan.files.push_back({plan.sourceDir + "/copied.dat", copied, true, false});
    const auto press = [&](std::size_t messages) {
        QelFolderDialog dialog(0, "qel", "Alpha", nullptr);
        const INT_PTR result = Run(dialog, [&](QelFolderDialog& d) {
            d.UserSetFileName(descriptor);
            d.ClickButton(IDOK);
        });
        EXPECT_EQ(user.Messages().size(), messages);
        return result;
    };
    std::filesystem::create_directory(plan.sourceDir);
    std::ofstream(plan.sourceDir + "/copied.dat") << "the source's file";
    std::ofstream(copied) << "the source's file";
    {
        QelCopyFolderRecovery::Journal running;
        ASSERT_TRUE(running.Write(plan));
        EXPECT_EQ(press(1), IDCANCEL);
        EXPECT_EQ(user.Messages()[0].text,
                  Chaine::FormatResource(30162, QelPath::ForDisplay(QelPath::ParentDirectory(descriptor))));
        EXPECT_TRUE(std::filesystem::exists(copied));
    }  // closed without its commit: the run is dead
    const std::string journal = QelCopyFolderRecovery::JournalOf(dir);
    std::string text;
    {
        std::ifstream j(journal, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(j), {});
    }
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text.substr(0, text.size() - 3);
    EXPECT_EQ(press(2), IDCANCEL);
    EXPECT_EQ(user.Messages()[1].text,
              Chaine::FormatResource(30163, QelPath::ForDisplay(NativePath::FromNativeName(journal))));
    EXPECT_TRUE(std::filesystem::exists(copied));

    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(press(2), IDOK);
    EXPECT_FALSE(std::filesystem::exists(copied));
    EXPECT_TRUE(std::filesystem::exists(plan.sourceDir + "/copied.dat"));
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_TRUE(std::filesystem::exists(plan.destDescriptor));
}

}  // namespace
