// Backups of a fiscal year: backup, need-backup and restore.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "apps/cli/CliArgs.h"
#include "apps/cli/CliCommands.h"
#include "apps/cli/CliJson.h"
#include "apps/cli/CliOutput.h"
#include "apps/cli/CliProgress.h"
#include "apps/cli/CliPrompter.h"
#include "apps/cli/CliReport.h"
#include "apps/cli/CliStrings.h"
#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "outside/rizar32/QelUnzipFolder.h"
#include "outside/rizar32/QelZipFolder.h"
#include "platform/QelPathOnDisk.h"

using namespace CliOutput;

namespace CliCommands {

namespace {

// The whole text must be a decimal number within low and high. The function strtol stops at the
// first character it cannot use, so "12x" leaves end at the "x" and is refused. A number too big
// for a long comes back as LONG_MAX, which is above the limits passed in this file. The value is
// written even when the result is false, so callers must not use it then.
bool ParseNumber(const std::string& text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}

// The message of a failed backup: what could not be done, with the path and the system's cause.
int BackupFailure(const QelFolder& folder, const Chaine& archive, int result, int error,
                  const Chaine& failed) {
    if (const int inUse = CheckNotInUse(folder); inUse != kOk) {
        return inUse;  // taken by another program meanwhile
    }
    // A failure that left errno at 0 is shown as a general input/output error, so that the message
    // always has a cause.
    const Chaine cause = Cause(error != 0 ? error : EIO);
    switch (result) {
        case QelZipFolder::kCannotCreate:
            return FailResource(kFailed, CliStrings::kBackupCannotCreate, Shown(archive), cause);
        case QelZipFolder::kInvalidName:  // the platform's text of error 123
            return FailResource(kUsage, CliStrings::kBackupCannotCreate, Shown(archive), Chaine::Load(61123));
        case QelZipFolder::kWriteFailed:
            return FailResource(kFailed, CliStrings::kBackupWriteFailed, Shown(archive), cause);
        case QelZipFolder::kReadFailed:
            // When the backup names no file that it failed on, the descriptor's path is shown
            // instead.
            return FailResource(kFailed, CliStrings::kBackupReadFailed,
                                Shown(failed.IsEmpty() ? Chaine(folder.GetIniPath()) : failed));
        default:
            return FailResource(kFailed, CliStrings::kBackupNotReady, Shown(folder.GetIniPath()));
    }
}

}  // namespace

// Nothing is written to the archive until the folder has been recovered, found free and seen to
// hold the fiscal year. The QelFolder is made only after RecoverFirst, so that it is opened on the
// rolled-back state.
int Backup(const CliContext& context, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {"no-date"}, {"exercice"});
    if (const int status = args.Check(2, "backup"); status != kOk) {
        return status;
    }
    // The value -1 means that no year was asked for. It lies outside the accepted 0 to 999,
    // because 0 is a real fiscal year and cannot serve as the mark.
    long exercice = -1;
    if (args.Has("exercice") && !ParseNumber(args.Value("exercice"), 0, 999, exercice)) {
        return FailResource(kUsage, CliStrings::kBadValue, "--exercice",
                            Chaine::FromUtf8(args.Value("exercice")));
    }
    Chaine descriptor;
    if (!context.ResolveFolder(args.Positional()[0], descriptor)) {
        return kFailed;
    }
    const Chaine archive = FromArg(args.Positional()[1]);
    // A copy or move of the folder that a crash interrupted is rolled back before it is read.
    if (const int recovered = RecoverFirst(QelPath::ParentDirectory(descriptor), true); recovered != kOk) {
        return recovered;
    }
    QelFolder folder(descriptor);
    if (const int inUse = CheckNotInUse(folder); inUse != kOk) {
        return inUse;
    }
    Chaine shortName;
    folder.GetSoftware(shortName);
    // Without --exercice the last fiscal year is taken. A negative number from GetLastExercice, or
    // a year without a directory, ends in the same "no such year" message.
    const int n = exercice >= 0 ? static_cast<int>(exercice) : folder.GetLastExercice(shortName);
    Chaine exerciceDir;
    if (n < 0 || folder.GetExerciceDirPath(shortName, exerciceDir, n) == 0) {
        return FailResource(kFailed, CliStrings::kNoExercice, n);
    }
    KeepPrivacyOf(QelPath::ParentDirectory(descriptor));
    // The archive holds the fiscal year, the descriptor and the company record.
    Chaine infos;
    folder.GetInfosPath(infos);
    std::uint64_t bytes = 0;
    // Measuring is skipped when no progress is drawn; the total then stays 0 and each update below
    // reports 0 bytes.
    if (CliProgress::Drawn()) {
        for (const Chaine& path : {exerciceDir, Chaine(folder.GetIniPath()), infos}) {
            bytes += CliProgress::Measure(ToArg(path)).bytes;
        }
    }
    CliProgress progress(0, bytes);
    // A successful call need not reset errno, so a value left from earlier work would otherwise be
    // shown as the cause of a failed backup.
    errno = 0;
    Chaine failed;
    const int result = folder.BackupExercice(
        archive, Chaine(), n, !args.Has("no-date"),
        [&](double done) {
            // The callback's figure is used as a share of the whole: 0.25 of 4,000,000 bytes is
            // reported as 1,000,000.
            progress.Update(0, static_cast<std::uint64_t>(done * static_cast<double>(bytes)));
            return true;
        },
        &failed);
    // Taken at once, because finishing the progress display may itself make calls that change
    // errno.
    const int error = errno;
    progress.Finish(result == 0);
    if (result != 0) {
        return BackupFailure(folder, archive, result, error, failed);
    }
    PrintResource(CliStrings::kBackupDone, Shown(archive), n);
    return kOk;
}

int NeedBackup(const CliContext& context, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {}, {"days"});
    if (const int status = args.Check(1, "need-backup"); status != kOk) {
        return status;
    }
    // Without --days the limit is 7 days; 0 is accepted as a value too.
    long days = 7;
    if (args.Has("days") && !ParseNumber(args.Value("days"), 0, 100000, days)) {
        return FailResource(kUsage, CliStrings::kBadValue, "--days", Chaine::FromUtf8(args.Value("days")));
    }
    Chaine descriptor;
    if (!context.ResolveFolder(args.Positional()[0], descriptor)) {
        return kFailed;
    }
    const bool due = QelFolder(descriptor).NeedBackup(static_cast<unsigned>(days));
    CliReport::SetResult(
        CliJson().BeginObject().Member("due", due).Member("days", static_cast<long long>(days)).EndObject());
    PrintResource(due ? CliStrings::kBackupDue : CliStrings::kBackupNotDue);
    // The status itself carries the answer, so a script can branch on it: kOk when a backup is
    // due, kNo when it is not. A folder that cannot be resolved gives kFailed instead.
    return due ? kOk : kNo;
}

int Restore(const CliContext&, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {"overwrite"}, {});
    if (const int status = args.Check(2, "restore"); status != kOk) {
        return status;
    }
    // Tested before RecoverFirst, so that a mistyped archive name ends the command before the
    // target directory is touched.
    if (!QelPath::FileExists(FromArg(args.Positional()[0]))) {
        return FailResource(kFailed, CliStrings::kRestoreUnreadable, Shown(FromArg(args.Positional()[0])));
    }
    KeepPrivacyOf(FromArg(args.Positional()[0]));
    // A copy or move of the target that a crash interrupted is rolled back before it is replaced.
    if (const int recovered = RecoverFirst(FromArg(args.Positional()[1]), true); recovered != kOk) {
        return recovered;
    }
    QelUnzipFolder restore(args.Positional()[0], args.Positional()[1], args.Has("overwrite"));
    // Ctrl-C, SIGTERM or SIGHUP stop the restore, which then leaves everything as it was.
    CliPrompter::CatchInterrupt();
    // The restore is handed the function, not its result, so that it can ask again while it runs.
    restore.SetCancel(&CliPrompter::Interrupted);
    // Created by the first progress call, since the totals are known only then. It stays null when
    // the restore fails before reporting anything, hence the test after Run. The callback holds it
    // by reference, so it has to outlive Run.
    std::unique_ptr<CliProgress> progress;
    restore.SetProgress([&progress](std::uint64_t files, std::uint64_t bytes, std::uint64_t totalFiles,
                                    std::uint64_t totalBytes) {
        if (!progress) {
            progress = std::make_unique<CliProgress>(totalFiles, totalBytes);
        }
        progress->Update(files, bytes);
    });
    const QelUnzipFolder::Result result = restore.Run();
    if (progress) {
        progress->Finish(result == QelUnzipFolder::kOk);
    }
    const Chaine detail = FromArg(restore.Detail());
    switch (result) {
        case QelUnzipFolder::kOk:
            PrintResource(CliStrings::kRestored, Shown(FromArg(restore.Descriptor())), restore.Exercice());
            WarnIfDialogRefuses(FromArg(restore.Descriptor()));
            return kOk;
        case QelUnzipFolder::kUnreadable:
            return FailResource(kFailed, CliStrings::kRestoreUnreadable, Shown(detail));
        case QelUnzipFolder::kBadManifest:
            return FailResource(kFailed, CliStrings::kRestoreBadManifest, Shown(detail));
        case QelUnzipFolder::kBadEntry:
            return FailResource(kFailed, CliStrings::kRestoreBadEntry, detail);
        case QelUnzipFolder::kExists:
            return FailResource(kFailed, CliStrings::kRestoreExists, Shown(detail));
        case QelUnzipFolder::kInUse:
            // Three names meet here: the case is the restore's result, the first argument the
            // tool's exit status and the second the text to print.
            return FailResource(kInUse, CliStrings::kInUse, Shown(detail));
        case QelUnzipFolder::kCancelled:
            return FailResource(kCancelled, CliStrings::kCancelled);
        case QelUnzipFolder::kJournalDamaged:
            return FailResource(kFailed, CliStrings::kRecoverDamaged, Shown(detail));
        case QelUnzipFolder::kJournalFailed:  // another run died meanwhile; its roll-back failed
            return FailResource(kFailed, CliStrings::kRecoverFailed, Shown(detail), Chaine::Load(61005));
        // Leaves the switch for the code below, which adds the system's cause when there is one.
        case QelUnzipFolder::kWriteFailed:
            break;
    }
    // An error number of 0 means that no system cause was recorded, so the plain message is used.
    if (restore.Error() != 0) {
        return FailResource(kFailed, CliStrings::kRestoreFailedCause, Shown(detail), Cause(restore.Error()));
    }
    return FailResource(kFailed, CliStrings::kRestoreFailed, Shown(detail));
}

}  // namespace CliCommands
