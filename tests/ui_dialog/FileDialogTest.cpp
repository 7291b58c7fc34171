// The explorer-style file dialog on a real directory: what its list shows, how OK reads the
// file-name field (folders, pattern lists, files), the notifications and the path it gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/CFileDialog.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace {

class RecordingFileDialog : public CFileDialog {
public:
    RecordingFileDialog()
        : CFileDialog(1, nullptr, nullptr,
                      OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER,
                      "Texts (*.txt)|*.txt|Everything|*.*||") {
        m_ofn.templateId = 28001;
    }
    std::vector<std::string> notes;
    BOOL stay = 0;

    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (int i = 0; i < GetFileListCount(); ++i) {
            names.push_back(GetFileListText(i).ToUtf8() + (IsFileListDirectory(i) ? "/" : ""));
        }
        return names;
    }

protected:
    BOOL OnFileNameOK() override {
        notes.push_back("ok " + GetFileName().ToUtf8());
        return stay;
    }
    void OnFileNameChange() override {
        notes.push_back("name " + GetControlText(kFileDialogFileName).ToUtf8());
    }
    void OnFolderChange() override { notes.push_back("folder " + GetFolderPath().ToUtf8()); }
};

class FileDialogTest : public ::testing::Test {
protected:
    FileDialogTest() {
        temp.Write("b.txt", "b");
        temp.Write("A.TXT", "a");
        temp.Write("notes.md", "n");
        temp.Write(".hidden.txt", "h");
        temp.Write("sub/c.txt", "c");
        temp.Write("sub/d.md", "d");
        dialog.m_ofn.lpstrInitialDir = temp.Family();
    }
    // Runs the dialog with one action of the user; a dialog still open then is cancelled.
    INT_PTR Run(std::function<void(RecordingFileDialog&)> act) {
        user.ActInDialog([this, act](CDialog& d) {
            auto& file = static_cast<RecordingFileDialog&>(d);
            // As it opened, the dialog told of its first folder; each case starts from there.
            EXPECT_EQ(file.notes, (std::vector<std::string>{"folder " + file.GetFolderPath().ToUtf8()}));
            EXPECT_EQ(file.GetFolderPath(), temp.Family() + "/");
            file.notes.clear();
            act(file);
            if (!d.IsEnded()) {
                d.ClickButton(IDCANCEL);
            }
        });
        return dialog.DoModal();
    }

    TempDir temp;
    ScriptedPrompter user;
    ScopedHeadlessBackend backend{user};
    RecordingFileDialog dialog;
};

TEST_F(FileDialogTest, ListsFoldersThenTheFilesOfTheChosenTypeWithoutHiddenOnes) {
    Run([&](RecordingFileDialog& d) {
        EXPECT_EQ(d.GetFolderPath(), temp.Family() + "/");
        EXPECT_EQ(d.Listed(), (std::vector<std::string>{"sub/", "A.TXT", "b.txt"}));
        EXPECT_EQ(d.GetFileTypes().size(), 2u);
        d.UserSelectFileType(1);
        EXPECT_EQ(d.Listed(), (std::vector<std::string>{"sub/", "A.TXT", "b.txt", "notes.md"}));
        EXPECT_TRUE(d.notes.empty());
    });
}

TEST_F(FileDialogTest, OkEntersATypedFolderAndAppliesATypedPatternList) {
    Run([&](RecordingFileDialog& d) {
        d.UserSetFileName("sub");
        d.ClickButton(IDOK);
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(d.Listed(), (std::vector<std::string>{"c.txt"}));
        EXPECT_EQ(d.GetControlText(kFileDialogFileName), "");

        // A folder and patterns: moves there and shows only those, even into the same folder.
        d.SetControlText(kFileDialogFileName, temp.Family() + "/*.md;*.TXT");
        d.ClickButton(IDOK);
        EXPECT_EQ(d.GetFolderPath(), temp.Family() + "/");
        EXPECT_EQ(d.Listed(), (std::vector<std::string>{"sub/", "A.TXT", "b.txt", "notes.md"}));
        EXPECT_EQ(d.GetControlText(kFileDialogFileName), "*.md;*.TXT");
        EXPECT_EQ(d.GetPathName(), temp.Family() + "/*.md;*.TXT");
        d.SetControlText(kFileDialogFileName, "*.md");
        d.ClickButton(IDOK);
        EXPECT_EQ(d.Listed(), (std::vector<std::string>{"sub/", "notes.md"}));

        EXPECT_EQ(d.notes, (std::vector<std::string>{"folder " + (temp.Family() + "/sub/").ToUtf8(),
                                                     "folder " + (temp.Family() + "/").ToUtf8(),
                                                     "folder " + (temp.Family() + "/").ToUtf8()}));
    });
    EXPECT_TRUE(user.Messages().empty());
}

TEST_F(FileDialogTest, SelectingAFileFillsTheFieldAndNotifiesWhereTypingDoesNot) {
    Run([&](RecordingFileDialog& d) {
        d.UserSetFileName("b.txt");
        EXPECT_TRUE(d.notes.empty());
        EXPECT_EQ(d.GetPathName(), temp.Family() + "/b.txt");
        ASSERT_TRUE(d.SelectFileListItem(1));
        EXPECT_EQ(d.GetControlText(kFileDialogFileName), "A.TXT");
        EXPECT_EQ(d.notes, (std::vector<std::string>{"name A.TXT"}));
        EXPECT_FALSE(d.SelectFileListItem(9));
    });
}

TEST_F(FileDialogTest, AFileNamedInTheFieldIsCheckedThenOnFileNameOkDecides) {
    dialog.stay = 1;
    const INT_PTR result = Run([&](RecordingFileDialog& d) {
        d.UserSetFileName("missing.txt");
        d.ClickButton(IDOK);
        EXPECT_FALSE(d.IsEnded());
        EXPECT_TRUE(d.notes.empty());  // not asked: the file must exist

        d.UserSetFileName("\"b.txt\"");
        d.ClickButton(IDOK);
        EXPECT_FALSE(d.IsEnded());
        d.stay = 0;
        d.ClickButton(IDOK);
        EXPECT_EQ(d.notes, (std::vector<std::string>{"ok b.txt", "ok b.txt"}));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetPathName(), temp.Family() + "/b.txt");
    EXPECT_EQ(dialog.m_ofn.lpstrFile, temp.Family() + "/b.txt");
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, Chaine::FormatResource(63105, temp.Family() + "/missing.txt"));
}

TEST_F(FileDialogTest, ACancelledDialogGivesNoPath) {
    EXPECT_EQ(Run([](RecordingFileDialog& d) { d.UserSetFileName("b.txt"); }), IDCANCEL);
    EXPECT_EQ(dialog.GetPathName(), "");
}

TEST(FileListTest, WildcardsFollowWindowsIgnoringCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"Acme.QEL", "*.qel", true},      {"acme.qel.bak", "*.qel", false}, {"README", "*.*", true},
        {"a1.txt", "a?.txt", true},       {"a.txt", "a?.txt", false},       {"x.tar.gz", "*.*z", true},
        {"\xE9t\xE9.txt", "\xC9*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileList::Matches(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
    }
    EXPECT_EQ(FileList::SplitPatterns(" *.a ;;*.b"), (std::vector<Chaine>{"*.a", "*.b"}));
}

}  // namespace
