// Deletion of folders and fiscal years through the interactive entry point, headless: the
// scripted user answers the password dialog, the choice dialog and the message boxes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "folder/QelFolder.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "foundation/QelResources.h"
#include "operations/CDlgChoixExercices.h"
#include "operations/QelCopyFolder.h"
#include "operations/QelDelExercices.h"
#include "outside/qeltools/QelHostedOptions.h"
#include "platform/QelFile.h"
#include "platform/QelFileFault.h"
#include "platform/window/CCheckListBox.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"
#include "tests/operations/DeleteSupport.h"
#include "tests/platform/ChildProcess.h"

namespace fs = std::filesystem;
using DeleteSupport::Tree;

namespace {

constexpr UINT kPasswordDialog = 28003;
constexpr UINT kChoiceDialog = 28055;
constexpr int kPasswordEdit = 64428;

// Ticks the items whose fiscal-year number is listed, then presses OK.
std::function<void(CDialog&)> Tick(std::set<unsigned> numbers) {
    return [numbers](CDialog& dialog) {
        auto* list = dynamic_cast<CCheckListBox*>(dialog.GetDlgItem(CDlgChoixExercices::kIdcExercices));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetCount(); ++i) {
            if (numbers.count(static_cast<unsigned>(list->GetItemData(i))) != 0) {
                list->UserSetCheck(i, 1);
            }
        }
        dialog.ClickButton(IDOK);
    };
}

std::function<void(CDialog&)> Press(int button) {
    return [button](CDialog& dialog) { dialog.ClickButton(button); };
}

std::function<void(CDialog&)> TypePassword(const char* text) {
    return [text](CDialog& dialog) {
        dialog.GetDlgItem(kPasswordEdit)->UserSetText(text);
        dialog.ClickButton(IDOK);
    };
}

// Message boxes as (text, type).
using MessageList = std::vector<std::pair<std::string, UINT>>;

// Records the hooks; can make either of them report a failure.
class RecordingDeletion : public QelDelExercices {
public:
    using QelDelExercices::QelDelExercices;

    mutable std::vector<unsigned> exercices;
    mutable int folders = 0;
    _DeletionType folderResult = DeletionNone;
    _DeletionType exerciceResult = DeletionNone;

protected:
    _DeletionType OnDeleteFolder() const override {
        ++folders;
        return folderResult;
    }
    _DeletionType OnDeleteExercice(unsigned int exercice) const override {
        exercices.push_back(exercice);
        return exerciceResult;
    }
};

class DeleteTest : public ::testing::Test {
protected:
    DeleteTest() : m_backend(m_user) {
        QelResources::SetLanguage(QelResources::kFrench);
        QelAppVariables::Set("App.ShortName", "Alpha");
        QelHostedOptions::SetHosted(false);
    }
    ~DeleteTest() override {
        QelHostedOptions::SetHosted(std::nullopt);
        QelResources::SetLanguage(0);
    }

    // A folder <temp>/<name>/<name>.qel of Alpha with the given fiscal years.
    Chaine Build(const char* name, std::vector<TestFolders::ExerciceSpec> exercices,
                 TestFolders::FolderSpec spec = {}) {
        spec.directory = m_temp.Family(name);
        spec.exercices = std::move(exercices);
        std::string error;
        const Chaine descriptor = TestFolders::Build(spec, &error);
        EXPECT_FALSE(descriptor.IsEmpty()) << error;
        return descriptor;
    }
    fs::path Dir(const char* name) const { return m_temp.Path() / name; }

    static Chaine FolderDir(const QelFolder& folder) {
        Chaine dir;
        folder.GetFolderDirPath(dir);
        return dir;
    }
    MessageList Messages() const {
        MessageList out;
        for (const auto& asked : m_user.Messages()) {
            out.emplace_back(asked.text.c_str(), asked.type);
        }
        return out;
    }
    std::vector<UINT> Dialogs() const {
        std::vector<UINT> out;
        for (const auto& asked : m_user.History()) {
            if (asked.what == ScriptedPrompter::What::kDialog) {
                out.push_back(asked.dialogId);
            }
        }
        return out;
    }
    static std::pair<std::string, UINT> Message(unsigned id, UINT type) {
        return {Chaine::Load(id).c_str(), type};
    }

    TempDir m_temp;
    ScriptedPrompter m_user;
    ScopedHeadlessBackend m_backend;
};

constexpr UINT kQuestion = MB_YESNO | MB_ICONQUESTION;

TEST_F(DeleteTest, OneExerciceGoesStraightToTheFolderConfirmation) {
    const QelFolder folder(Build("Acme", {0}));
    const auto before = Tree(Dir("Acme"));
    const std::string question =
        Chaine::FormatResource(28049, "Acme", QelPath::ForDisplay(FolderDir(folder))).c_str();
    EXPECT_EQ(question.find('\\'), std::string::npos);  // the directory as this platform writes it
    const QelDelExercices deletion(&folder);

    m_user.AnswerMessage(IDNO);
    EXPECT_EQ(deletion.Delete(), DeletionNone);
    EXPECT_EQ(Messages(), (MessageList{{question, kQuestion}}));
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_EQ(Tree(Dir("Acme")), before);

    m_user.Clear();
    m_user.AnswerMessage(IDYES);
    EXPECT_EQ(deletion.Delete(), DeletionFolder);
    EXPECT_EQ(Messages(), (MessageList{{question, kQuestion}, Message(28052, MB_ICONINFORMATION)}));
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_FALSE(fs::exists(Dir("Acme")));
    EXPECT_EQ(Tree(DeleteSupport::TrashDir() / "files" / "Acme"), before);
}

TEST_F(DeleteTest, SeveralExercicesAreChosenInTheDialog) {
    struct Case {
        const char* name;
        std::function<void(CDialog&)> choice;
        int answer;  // to the confirmation; 0: none is asked
        _DeletionType result;
        unsigned message;                 // outcome message; 0: none
        std::set<std::string> remaining;  // what stays of the folder directory's top level
    };
    // The top level of the folder directory; "*.qel" stands for the descriptor.
    const std::set<std::string> everything = {"*.qel", "Alpha.0", "Alpha.2", "Alpha.5", "Infos.btr"};
    const std::vector<Case> cases = {
        {"AllChosen", Tick({0, 2, 5}), IDYES, DeletionFolder, 28052, {}},
        {"SomeChosen", Tick({0, 5}), IDYES, DeletionExercices, 28053, {"*.qel", "Alpha.2", "Infos.btr"}},
        {"NoneChosen", Tick({}), 0, DeletionNone, 0, everything},
        {"Cancelled", Press(IDCANCEL), 0, DeletionNone, 0, everything},
        {"AnsweredNo", Tick({2}), IDNO, DeletionNone, 0, everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_user.Clear();
        const QelFolder folder(Build(c.name, {{0, "2010"}, {2, "2012"}, {5, "2015"}}));
        const std::string question =
            Chaine::FormatResource(28050, "Acme", QelPath::ForDisplay(FolderDir(folder))).c_str();
        m_user.ActInDialog(c.choice);
        if (c.answer != 0) {
            m_user.AnswerMessage(c.answer);
        }
        if (c.message != 0) {
            m_user.AnswerMessage(IDOK);
        }

        EXPECT_EQ(QelDelExercices(&folder).Delete(), c.result);

        EXPECT_EQ(Dialogs(), std::vector<UINT>{kChoiceDialog});
        MessageList expected;
        if (c.answer != 0) {
            expected.emplace_back(question, kQuestion);
        }
        if (c.message != 0) {
            expected.push_back(Message(c.message, MB_ICONINFORMATION));
        }
        EXPECT_EQ(Messages(), expected);
        std::set<std::string> remaining;
        for (const auto& [path, contents] : Tree(Dir(c.name))) {
            if (path.find('/') == std::string::npos) {
                remaining.insert(path == std::string(c.name) + ".qel" ? "*.qel" : path);
            }
        }
        EXPECT_EQ(remaining, c.remaining);
        EXPECT_TRUE(m_user.AllAnswered());
    }
}

TEST_F(DeleteTest, APasswordMustBeTypedUnlessTheApplicationIsHosted) {
    TestFolders::FolderSpec secret;
    secret.password = "secret";
    const QelFolder folder(Build("Acme", {0}, secret));
    const auto before = Tree(Dir("Acme"));
    const QelDelExercices deletion(&folder);

    // A wrong password keeps the dialog open; giving up deletes nothing and says nothing.
    m_user.ActInDialog(TypePassword("wrong"));
    m_user.ActInDialog(Press(IDCANCEL));
    EXPECT_EQ(deletion.Delete(), DeletionNone);
    EXPECT_EQ(Dialogs(), std::vector<UINT>{kPasswordDialog});
    EXPECT_EQ(m_user.BeepCount(), 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Tree(Dir("Acme")), before);

    m_user.Clear();
    m_user.ActInDialog(TypePassword("secret"));
    m_user.AnswerMessage(IDYES);
    EXPECT_EQ(deletion.Delete(), DeletionFolder);
    EXPECT_EQ(Dialogs(), std::vector<UINT>{kPasswordDialog});
    EXPECT_FALSE(fs::exists(Dir("Acme")));

    QelHostedOptions::SetHosted(true);
    m_user.Clear();
    const QelFolder hosted(Build("Hosted", {0}, secret));
    m_user.AnswerMessage(IDYES);
    EXPECT_EQ(QelDelExercices(&hosted).Delete(), DeletionFolder);
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_FALSE(fs::exists(Dir("Hosted")));
}

TEST_F(DeleteTest, AFolderWithoutCompanyRecordIsAnErrorWithoutMessage) {
    TestFolders::FolderSpec noRecord;
    noRecord.raisonSociale = "";
    const QelFolder folder(Build("Acme", {0}, noRecord));
    const auto before = Tree(Dir("Acme"));
    EXPECT_EQ(QelDelExercices(&folder).Delete(), DeletionError);
    EXPECT_TRUE(m_user.History().empty());
    EXPECT_EQ(Tree(Dir("Acme")), before);
}

TEST_F(DeleteTest, ADirectorySharedWithAnotherApplicationKeepsWhatIsNotThisApplications) {
    const QelFolder folder(Build("Acme", {0, 1}));
    TestFolders::FolderSpec beta;
    beta.application = "Beta";
    beta.extension = "abc";
    Build("Acme", {0}, beta);
    m_temp.Write("Acme/Notes.txt", "shared notes");
    auto before = Tree(Dir("Acme"));

    RecordingDeletion deletion(&folder);
    m_user.ActInDialog(Tick({0, 1}));
    m_user.AnswerMessage(IDYES);
    EXPECT_EQ(deletion.Delete(), DeletionFolder);

    std::erase_if(before, [](const auto& item) {
        return item.first == "Acme.qel" || item.first.rfind("Alpha.", 0) == 0;
    });
    EXPECT_EQ(Tree(Dir("Acme")), before);
    EXPECT_TRUE(before.count("Infos.btr") != 0 && before.count("Acme.abc") != 0 &&
                before.count("Beta.0") != 0);
    EXPECT_EQ(deletion.exercices, (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(deletion.folders, 1);
    EXPECT_TRUE(fs::exists(DeleteSupport::TrashDir() / "files" / "Acme.qel"));
}

TEST_F(DeleteTest, ACountedExerciceThatCannotBeFoundKeepsTheDescriptorOfASharedDirectory) {
    // The only fiscal year of Alpha is not under its plain number: the search gives up at the
    // scan limit, and the folder is not reported deleted.
    const QelFolder folder(Build("Acme", {TestFolders::ExerciceSpec(2).InDirectory("Alpha.002")}));
    TestFolders::FolderSpec beta;
    beta.application = "Beta";
    beta.extension = "abc";
    Build("Acme", {0}, beta);
    const auto before = Tree(Dir("Acme"));
    m_user.AnswerMessage(IDYES);
    m_user.AnswerMessage(IDOK);
    EXPECT_EQ(QelDelExercices(&folder).Delete(), DeletionError);
    EXPECT_EQ(Messages().back(), Message(28054, MB_ICONERROR));
    EXPECT_EQ(Tree(Dir("Acme")), before);
}

TEST_F(DeleteTest, AHookThatFailsMakesTheDeletionFail) {
    const QelFolder folder(Build("Acme", {0, 1, 2}));
    RecordingDeletion deletion(&folder);
    deletion.exerciceResult = DeletionError;
    EXPECT_EQ(deletion.DeleteExercices({2, 0}), DeletionError);
    EXPECT_EQ(deletion.exercices, (std::vector<unsigned>{2, 0}));
    EXPECT_FALSE(fs::exists(Dir("Acme") / "Alpha.0"));
    EXPECT_TRUE(fs::exists(Dir("Acme") / "Alpha.1"));
    EXPECT_EQ(deletion.DeleteExercices({}), DeletionExercices);

    deletion.exerciceResult = DeletionNone;
    deletion.folderResult = DeletionError;
    m_user.AnswerMessage(IDYES);
    EXPECT_EQ(deletion.Delete(), DeletionError);
    EXPECT_EQ(Messages().back(), Message(28054, MB_ICONERROR));
    EXPECT_EQ(deletion.folders, 1);
}

TEST_F(DeleteTest, AFileHeldOpenByAnotherProcessRefusesTheDeletion) {
    struct Case {
        const char* name;
        std::vector<TestFolders::ExerciceSpec> exercices;
        const char* held;  // below the folder directory
        std::set<unsigned> chosen;
        _DeletionType result;
    };
    const std::vector<Case> cases = {
        {"Folder", {0}, "Alpha.0/Alpha.dic", {}, DeletionInUse},
        {"ChosenExercice", {0, 1}, "Alpha.1/Alpha.dic", {1}, DeletionInUse},
        {"OtherExercice", {0, 1}, "Alpha.1/Alpha.dic", {0}, DeletionExercices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_user.Clear();
        const QelFolder folder(Build(c.name, c.exercices));
        const auto before = Tree(Dir(c.name));
        const Chaine held = m_temp.Family(std::string(c.name) + "/" + c.held);
        ChildProcess holder([&held](ChildProcess& self) {
            QelFile file;
            if (!file.Open(held, QelFile::GenericReadWrite, QelFile::ShareNone,
                           QelFile::Disposition::OpenExisting)) {
                return 1;
            }
            self.Signal();
            self.WaitRelease();
            return 0;
        });
        ASSERT_TRUE(holder.WaitSignal());
        if (c.exercices.size() > 1) {
            m_user.ActInDialog(Tick(c.chosen));
        }
        m_user.AnswerMessage(IDYES);
        m_user.AnswerMessage(IDOK);

        EXPECT_EQ(QelDelExercices(&folder).Delete(), c.result);
        holder.Release();
        EXPECT_EQ(holder.Wait(), 0);
        if (c.result == DeletionInUse) {
            EXPECT_EQ(Messages(), (MessageList{Message(28057, MB_ICONWARNING)}));
            EXPECT_EQ(Tree(Dir(c.name)), before);
        } else {
            EXPECT_FALSE(fs::exists(Dir(c.name) / "Alpha.0"));
            EXPECT_TRUE(fs::exists(Dir(c.name) / c.held));
        }
    }
}

// The folder's files are found under their own names: a name Windows-1252 cannot hold is no
// file in use, and a named pipe is refused, named, without waiting on it.
TEST_F(DeleteTest, OddFilesOfTheFolder) {
    {
        const QelFolder folder(Build("Names", {0}));
        m_temp.Write(
            "Names/Alpha.0/\xC5\x81\xC3\xB3"
            "d\xC5\xBA.dat",
            "outside the code page");
        m_user.AnswerMessage(IDYES);
        m_user.AnswerMessage(IDOK);
        EXPECT_EQ(QelDelExercices(&folder).Delete(), DeletionFolder);
        EXPECT_FALSE(fs::exists(Dir("Names")));
    }
    m_user.Clear();
    const QelFolder folder(Build("Pipe", {0}));
    ASSERT_EQ(::mkfifo((Dir("Pipe") / "Alpha.0/pipe").c_str(), 0600), 0);
    EXPECT_EQ(QelDelExercices(&folder).Delete(), DeletionError);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].first.find("pipe"), std::string::npos) << Messages()[0].first;
    EXPECT_EQ(Messages()[0].second, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(fs::exists(Dir("Pipe") / "Alpha.0/pipe"));
}

// A move of the folder killed half-way is rolled back before the deletion: the trash receives
// the whole folder, nothing stays at the move's destination.
TEST_F(DeleteTest, AMoveThatACrashInterruptedIsRolledBackFirst) {
    const Chaine descriptor = Build("Interrupted", {0, 1});
    m_temp.Write("Interrupted/Alpha.1/data.dat", std::string(10000, 'd'));
    const auto before = Tree(Dir("Interrupted"));
    ChildProcess mover([&](ChildProcess&) {
        int steps = 0;
        QelFileFault::Set([&steps](QelFileFault::Step step, const Chaine&) -> unsigned {
            if (step == QelFileFault::Step::Rename && ++steps == 3) {
                ::kill(::getpid(), SIGKILL);
            }
            return 0;
        });
        QelCopyFolder move;
        move.SetSource(QelFolder(descriptor), "Alpha");
        move.SetDest(QelFolder(m_temp.Family("Beta/Beta.qel")), false, "Alpha", "");
        move.Move();
        return 1;
    });
    ASSERT_EQ(mover.Wait(), -1);  // killed
    ASSERT_NE(Tree(Dir("Interrupted")), before);

    const QelFolder folder(descriptor);
    m_user.ActInDialog(Tick({0, 1}));
    m_user.AnswerMessage(IDYES);
    m_user.AnswerMessage(IDOK);
    EXPECT_EQ(QelDelExercices(&folder).Delete(), DeletionFolder);
    EXPECT_EQ(Tree(DeleteSupport::TrashDir() / "files" / "Interrupted"), before);
    EXPECT_TRUE(Tree(Dir("Beta")).empty());
}

TEST_F(DeleteTest, WhenTheTrashRefusesNothingIsDeleted) {
    // A file where the trash directory should be: the trash takes nothing.
    const fs::path trash = DeleteSupport::TrashDir();
    fs::remove_all(trash);
    fs::create_directories(trash.parent_path());
    { std::ofstream(trash) << "not a directory"; }

    const QelFolder whole(Build("Whole", {0}));
    const QelFolder shared(Build("Shared", {0, 1}));
    TestFolders::FolderSpec beta;
    beta.application = "Beta";
    beta.extension = "abc";
    Build("Shared", {0}, beta);
    for (const QelFolder* folder : {&whole, &shared}) {
        m_user.Clear();
        Chaine dir = FolderDir(*folder);
        const fs::path native = DeleteSupport::Native(dir);
        SCOPED_TRACE(native.string());
        const auto before = Tree(native);
        if (folder == &shared) {
            m_user.ActInDialog(Tick({0, 1}));
        }
        m_user.AnswerMessage(IDYES);
        EXPECT_EQ(QelDelExercices(folder).Delete(), DeletionError);
        EXPECT_EQ(Messages().back(), Message(28054, MB_ICONERROR));
        EXPECT_EQ(Tree(native), before);
    }
    fs::remove(trash);
}

}  // namespace
