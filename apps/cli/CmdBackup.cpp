// Backups of a fiscal year: backup, need-backup and restore.
#include <cstdlib>
#include <string>

#include "apps/cli/BackupRestore.h"
#include "apps/cli/CliArgs.h"
#include "apps/cli/CliCommands.h"
#include "apps/cli/CliOutput.h"
#include "apps/cli/CliStrings.h"
#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "platform/QelPathOnDisk.h"

using namespace CliOutput;

namespace CliCommands {

namespace {

bool ParseNumber(const std::string& text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int Backup(const CliContext& context, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {"no-date"}, {"exercice"});
    if (const int status = args.Check(2, "backup"); status != kOk) {
        return status;
    }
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
    QelFolder folder(descriptor);
    Chaine shortName;
    folder.GetSoftware(shortName);
    const int n = exercice >= 0 ? static_cast<int>(exercice) : folder.GetLastExercice(shortName);
    Chaine exerciceDir;
    if (n < 0 || folder.GetExerciceDirPath(shortName, exerciceDir, n) == 0) {
        return FailResource(kFailed, CliStrings::kNoExercice, n);
    }
    if (const int result = folder.BackupExercice(archive, Chaine(), n, !args.Has("no-date")); result != 0) {
        return FailResource(kFailed, CliStrings::kBackupFailed, result);
    }
    PrintResource(CliStrings::kBackupDone, archive, n);
    return kOk;
}

int NeedBackup(const CliContext& context, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {}, {"days"});
    if (const int status = args.Check(1, "need-backup"); status != kOk) {
        return status;
    }
    long days = 7;
    if (args.Has("days") && !ParseNumber(args.Value("days"), 0, 100000, days)) {
        return FailResource(kUsage, CliStrings::kBadValue, "--days", Chaine::FromUtf8(args.Value("days")));
    }
    Chaine descriptor;
    if (!context.ResolveFolder(args.Positional()[0], descriptor)) {
        return kFailed;
    }
    if (!QelFolder(descriptor).NeedBackup(static_cast<unsigned>(days))) {
        PrintResource(CliStrings::kBackupNotDue);
        return kNo;
    }
    PrintResource(CliStrings::kBackupDue);
    return kOk;
}

int Restore(const CliContext&, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {"overwrite"}, {});
    if (const int status = args.Check(2, "restore"); status != kOk) {
        return status;
    }
    if (!QelPath::FileExists(FromArg(args.Positional()[0]))) {
        return FailResource(kFailed, CliStrings::kRestoreUnreadable, FromArg(args.Positional()[0]));
    }
    BackupRestore restore(args.Positional()[0], args.Positional()[1], args.Has("overwrite"));
    const BackupRestore::Result result = restore.Run();
    const Chaine detail = FromArg(restore.Detail());
    switch (result) {
        case BackupRestore::kOk:
            PrintResource(CliStrings::kRestored, FromArg(restore.Descriptor()), restore.Exercice());
            return kOk;
        case BackupRestore::kUnreadable:
            return FailResource(kFailed, CliStrings::kRestoreUnreadable, detail);
        case BackupRestore::kBadManifest:
            return FailResource(kFailed, CliStrings::kRestoreBadManifest, detail);
        case BackupRestore::kBadEntry:
            return FailResource(kFailed, CliStrings::kRestoreBadEntry, detail);
        case BackupRestore::kExists:
            return FailResource(kFailed, CliStrings::kRestoreExists, detail);
        case BackupRestore::kInUse:
            return FailResource(kInUse, CliStrings::kInUse, detail);
        case BackupRestore::kWriteFailed:
            break;
    }
    return FailResource(kFailed, CliStrings::kRestoreFailed, detail);
}

}  // namespace CliCommands
