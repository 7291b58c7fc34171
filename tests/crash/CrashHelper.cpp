// The program that the crash test kills: one operation of the library on a folder, run to its
// end unless a signal stops it first. Before it starts, it writes the round's number into the
// registry, so that the test also sees the registry survive the kill, and writes "go" on its
// standard output.
//
//     qel_crash_helper ROUND delete-exercices DESCRIPTOR N[,N...]
//     qel_crash_helper ROUND delete-folder DESCRIPTOR
//     qel_crash_helper ROUND backup DESCRIPTOR ARCHIVE EXERCICE
//     qel_crash_helper ROUND restore ARCHIVE DIRECTORY
//     qel_crash_helper ROUND settings FILE N             (N writes of the system-wide settings)
//     qel_crash_helper ROUND copy DESCRIPTOR DEST-DESCRIPTOR
//     qel_crash_helper ROUND move DESCRIPTOR DEST-DESCRIPTOR
//     qel_crash_helper ROUND recover DIRECTORY...        (the leftover sweep, as the engines run it)
//
// A last argument --die-at-rename=K makes the process kill itself just before the rename K of
// a staged replacement or of its roll-back (0 is the first).
//
// Paths are native. The exit status is 0 when the operation succeeded.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "folder/QelFolder.h"
#include "foundation/PTableau.h"
#include "operations/QelCopyFolder.h"
#include "operations/QelDelExercices.h"
#include "operations/QelJobDelegate.h"
#include "outside/qeltools/QelRegKey.h"
#include "outside/qeltools/QelRegValue.h"
#include "outside/rizar32/QelUnzipFolder.h"
#include "platform/QelLeftovers.h"
#include "platform/QelStagedReplace.h"
#include "platform/QelSystemSettings.h"

namespace {

// A copy or move that nobody watches: no window, no cancel.
class Unattended : public QelJobDelegate {
public:
    void SetRange(int, int) override {}
    bool Progress(int, const Chaine&) override { return true; }
    bool ShowAction(const Chaine&) override { return true; }
    void ShowError(int code, const Chaine& file, const Chaine&) override {
        std::fprintf(stderr, "copy: %d %s\n", code, file.ToUtf8().c_str());
    }
    bool IsCancelled() const override { return false; }
};

// DeleteFolder is for derived classes.
class Deletion : public QelDelExercices {
public:
    explicit Deletion(const QelFolder* folder) : QelDelExercices(folder) {}
    _DeletionType Folder() const { return DeleteFolder(); }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string dieAt = "--die-at-rename=";
    if (argc > 1 && std::string(argv[argc - 1]).rfind(dieAt, 0) == 0) {
        const int at = std::atoi(argv[argc - 1] + dieAt.size());
        QelStagedReplace::SetRenameHook([at](int rename) {
            if (rename == at) {
                ::kill(::getpid(), SIGKILL);
            }
        });
        --argc;
    }
    if (argc < 4) {
        return 2;
    }
    QelRegKey key("Crash", HKEY_QEL_ROOT);
    if (!key.Create() || !key["Round"].Set(std::atoi(argv[1]))) {
        return 3;
    }
    // The operation starts now: the test's clock starts with this line.
    std::printf("go\n");
    std::fflush(stdout);
    const std::string operation = argv[2];
    if (operation == "delete-exercices" && argc == 5) {
        const QelFolder folder(Chaine::FromUtf8(argv[3]).c_str());
        PTableau<unsigned int> exercices;
        std::istringstream list(argv[4]);
        for (std::string item; std::getline(list, item, ',');) {
            exercices.Add(static_cast<unsigned int>(std::stoul(item)));
        }
        return Deletion(&folder).DeleteExercices(exercices) == DeletionExercices ? 0 : 1;
    }
    if (operation == "delete-folder" && argc == 4) {
        const QelFolder folder(Chaine::FromUtf8(argv[3]).c_str());
        return Deletion(&folder).Folder() == DeletionFolder ? 0 : 1;
    }
    if (operation == "backup" && argc == 6) {
        QelFolder folder(Chaine::FromUtf8(argv[3]).c_str());
        return folder.BackupExercice(Chaine::FromUtf8(argv[4]), Chaine(), std::atoi(argv[5]), false) == 0 ? 0
                                                                                                          : 1;
    }
    if (operation == "settings" && argc == 5) {
        QelSystemSettings::SetLocation(argv[3], ::geteuid());
        for (int i = 0; i < std::atoi(argv[4]); ++i) {
            // Long enough that a kill meets a write under way.
            const std::string value = std::to_string(i) + " " + std::string(16384, 'x');
            if (!QelSystemSettings::Write("Round", Chaine::FromUtf8(value))) {
                return 1;
            }
        }
        return 0;
    }
    if (operation == "recover") {
        bool ok = true;
        for (int i = 3; i < argc; ++i) {
            ok = QelLeftovers::Sweep(argv[i], true).failed.empty() && ok;
            ok = QelLeftovers::Sweep(std::filesystem::path(argv[i]).parent_path().string(), false)
                     .failed.empty() &&
                 ok;
        }
        return ok ? 0 : 1;
    }
    if ((operation == "copy" || operation == "move") && argc == 5) {
        QelCopyFolder run;
        if (!run.SetSource(QelFolder(Chaine::FromUtf8(argv[3]).c_str()), "Alpha")) {
            return 1;
        }
        run.SetDest(QelFolder(Chaine::FromUtf8(argv[4]).c_str()), false, "Alpha", "");
        Unattended delegate;
        return (operation == "move" ? run.Move(delegate) : run.Copy(delegate)) ? 0 : 1;
    }
    if (operation == "restore" && argc == 5) {
        QelUnzipFolder restore(argv[3], argv[4], true);
        const QelUnzipFolder::Result result = restore.Run();
        if (result != QelUnzipFolder::kOk) {
            std::fprintf(stderr, "restore: %d %s\n", static_cast<int>(result), restore.Detail().c_str());
        }
        return result == QelUnzipFolder::kOk ? 0 : 1;
    }
    return 2;
}
