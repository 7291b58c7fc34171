// Deletion through a delegate of its own: every question and message goes to the delegate, none
// to a window, and what the delegate answers decides what goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "folder/QelFolder.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "foundation/QelResources.h"
#include "operations/QelDelDelegate.h"
#include "operations/QelDelExercices.h"
#include "outside/qeltools/QelHostedOptions.h"
#include "outside/rizar32/CCryptPassword.h"
#include "platform/QelFile.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"
#include "tests/operations/DeleteSupport.h"

namespace fs = std::filesystem;
using DeleteSupport::Tree;

namespace {

// Answers as told and writes down what it was asked and told, one line each.
class RecordingDelegate : public QelDelDelegate {
public:
    Chaine typedPassword;  // checked against the folder's, as a dialog would
    bool confirm = true;
    std::set<unsigned> choose;  // the fiscal years it ticks
    std::vector<std::string> log;

    void SetRange(int lower, int upper) override {
        log.push_back("range " + std::to_string(lower) + "-" + std::to_string(upper));
    }
    bool Progress(int position, const Chaine&) override {
        log.push_back("done " + std::to_string(position));
        return true;
    }
    bool ShowAction(const Chaine& text) override {
        log.push_back("action " + fs::path(text.ToUtf8()).filename().string());
        return true;
    }
    void ShowError(int code, const Chaine&, const Chaine& description) override {
        log.push_back("error " + std::to_string(code) + " " + description.ToUtf8());
    }
    bool Confirm(const Chaine& question) override {
        log.push_back("confirm " + question.ToUtf8());
        return confirm;
    }
    bool AskPassword(const CCryptPassword& password, unsigned promptId) override {
        log.push_back("password " + std::to_string(promptId) + " " + password.GetText().ToUtf8());
        return password.Is(typedPassword);
    }
    void ShowDone(const Chaine& text) override { log.push_back("done: " + text.ToUtf8()); }
    bool ChooseExercices(const QelFolder&, const Chaine& shortName, PTableau<unsigned int>& chosen) override {
        log.push_back("choose " + shortName.ToUtf8());
        for (const unsigned n : choose) {
            chosen.Add(n);
        }
        return true;
    }
};

std::string Text(unsigned id) {
    return Chaine::Load(id).ToUtf8();
}

class DelDelegateTest : public ::testing::Test {
protected:
    DelDelegateTest() : m_backend(m_windows) {
        QelResources::SetLanguage(QelResources::kFrench);
        QelAppVariables::Set("App.ShortName", "Alpha");
        QelHostedOptions::SetHosted(false);
    }
    ~DelDelegateTest() override {
        // No dialog, no message box: the delegate was told everything.
        EXPECT_TRUE(m_windows.History().empty());
        QelHostedOptions::SetHosted(std::nullopt);
        QelResources::SetLanguage(0);
    }

    Chaine Build(const char* name, std::vector<TestFolders::ExerciceSpec> exercices,
                 const char* password = "") {
        TestFolders::FolderSpec spec;
        spec.directory = m_temp.Family(name);
        spec.exercices = std::move(exercices);
        spec.password = password;
        std::string error;
        const Chaine descriptor = TestFolders::Build(spec, &error);
        EXPECT_FALSE(descriptor.IsEmpty()) << error;
        return descriptor;
    }
    fs::path Dir(const char* name) const { return m_temp.Path() / name; }
    static std::string Question(unsigned id, const QelFolder& folder) {
        Chaine company;
        Chaine dir;
        folder.GetRaisonSociale(company);
        folder.GetFolderDirPath(dir);
        return "confirm " + Chaine::FormatResource(id, company, QelPath::ForDisplay(dir)).ToUtf8();
    }

    TempDir m_temp;
    ScriptedPrompter m_windows;
    ScopedHeadlessBackend m_backend;
};

TEST_F(DelDelegateTest, ThePasswordTheConfirmationAndTheOutcomeGoToTheDelegate) {
    const QelFolder folder(Build("Bureau", {0}, "secret"));
    const auto before = Tree(Dir("Bureau"));
    const QelDelExercices deletion(&folder);

    // A wrong answer stops the deletion before anything else is asked.
    RecordingDelegate wrong;
    wrong.typedPassword = "wrong";
    EXPECT_EQ(deletion.Delete(wrong), DeletionNone);
    EXPECT_EQ(wrong.log, std::vector<std::string>{"password 28056 Acme"});

    // Answered no: nothing goes, nothing is told.
    RecordingDelegate no;
    no.typedPassword = "secret";
    no.confirm = false;
    EXPECT_EQ(deletion.Delete(no), DeletionNone);
    EXPECT_EQ(no.log, (std::vector<std::string>{"password 28056 Acme", Question(28049, folder)}));
    EXPECT_EQ(Tree(Dir("Bureau")), before);

    RecordingDelegate yes;
    yes.typedPassword = "secret";
    const std::string question = Question(28049, folder);
    EXPECT_EQ(deletion.Delete(yes), DeletionFolder);
    EXPECT_EQ(yes.log, (std::vector<std::string>{"password 28056 Acme", question, "range 0-1",
                                                 "action Bureau", "done 1", "done: " + Text(28052)}));
    EXPECT_FALSE(fs::exists(Dir("Bureau")));
}

TEST_F(DelDelegateTest, TheChosenFiscalYearsGoOneByOne) {
    const QelFolder folder(Build("Bureau", {0, 1, 2}));
    const QelDelExercices deletion(&folder);

    RecordingDelegate none;
    EXPECT_EQ(deletion.Delete(none), DeletionNone);
    EXPECT_EQ(none.log, std::vector<std::string>{"choose Alpha"});

    RecordingDelegate two;
    two.choose = {0, 2};
    EXPECT_EQ(deletion.Delete(two), DeletionExercices);
    EXPECT_EQ(two.log, (std::vector<std::string>{"choose Alpha", Question(28050, folder), "range 0-2",
                                                 "action Alpha.0", "done 1", "action Alpha.2", "done 2",
                                                 "done: " + Text(28053)}));
    EXPECT_FALSE(fs::exists(Dir("Bureau") / "Alpha.0"));
    EXPECT_TRUE(fs::exists(Dir("Bureau") / "Alpha.1"));
    EXPECT_FALSE(fs::exists(Dir("Bureau") / "Alpha.2"));
}

TEST_F(DelDelegateTest, AFileInUseIsRefusedBeforeTheConfirmation) {
    const QelFolder folder(Build("Bureau", {0}));
    const fs::path data = Dir("Bureau") / "Alpha.0" / "Ecritures.dat";
    std::ofstream(data) << "records";
    const auto before = Tree(Dir("Bureau"));
    QelFile held;
    ASSERT_TRUE(held.Open(Chaine::FromUtf8(data.string()), QelFile::GenericRead, QelFile::ShareNone,
                          QelFile::Disposition::OpenExisting));

    RecordingDelegate delegate;
    EXPECT_EQ(QelDelExercices(&folder).Delete(delegate), DeletionInUse);
    EXPECT_EQ(delegate.log, std::vector<std::string>{"error " + std::to_string(QelDelDelegate::kInUse) + " " +
                                                     Text(28057)});
    EXPECT_EQ(Tree(Dir("Bureau")), before);
}

}  // namespace
