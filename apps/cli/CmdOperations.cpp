// Copy, move and deletion of folders, through the library's engines and the terminal's
// delegates (progress, questions, errors).
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "apps/cli/CliArgs.h"
#include "apps/cli/CliCommands.h"
#include "apps/cli/CliCopyDelegate.h"
#include "apps/cli/CliDeleteDelegate.h"
#include "apps/cli/CliOutput.h"
#include "apps/cli/CliProgress.h"
#include "apps/cli/CliStrings.h"
#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "operations/QelCopyFolder.h"
#include "operations/QelDelExercices.h"
#include "platform/NativePath.h"
#include "platform/QelCopyFolderRecovery.h"
#include "platform/QelLeftovers.h"
#include "platform/QelPathOnDisk.h"

using namespace CliOutput;

namespace CliCommands {

namespace {

// Compared with the engine's last error after a failed run, to answer kInUse rather than kFailed.
constexpr int kErrorSharingViolation = 32;

// Shared body of Copy and Move: arguments are settled first, then the missing parent directories
// are made, then the engine runs. The two commands differ in the engine call, the removal of the
// emptied source directory and the final message.
int CopyOrMove(const CliContext& context, int argc, char** argv, int first, bool move) {
    const CliArgs args(argc, argv, first, {"overwrite"}, {"to-app", "to-ext", "to-name"});
    const char* command = move ? "move" : "copy";
    if (const int status = args.Check(2, command); status != kOk) {
        return status;
    }
    Chaine source;
    if (!context.ResolveFolder(args.Positional()[0], source)) {
        return kFailed;
    }
    // The destination belongs to the source's application unless told otherwise.
    const QelFolder sourceFolder(source);
    Chaine destShort;
    // A result of 0 means the source names no application; the one of the command line's context
    // stands in.
    if (sourceFolder.GetSoftware(destShort) == 0) {
        destShort = context.shortName;
    }
    CliContext dest = context;
    // The destination's descriptor is built from a copy of the context carrying the source's own
    // extension, which may differ from the context's.
    dest.extension = QelPath::Extension(source);
    if (args.Has("to-app")) {
        destShort = FromArg(args.Value("to-app"));
        // Without --to-ext the extension is the application's short name: `--to-app abc` alone
        // gives abc.
        dest.extension = FromArg(args.Value("to-ext", args.Value("to-app")));
        // The dot is dropped for the name check only: ".abc" is tested as "abc", while
        // dest.extension keeps the form that was typed.
        const Chaine plainExtension = dest.extension.StartsWith(".") ? dest.extension.Mid(1) : dest.extension;
        if (!QelPath::IsCreatableName(destShort)) {
            return FailResource(kUsage, CliStrings::kBadValue, "--to-app", destShort);
        }
        if (!QelPath::IsCreatableName(plainExtension)) {
            return FailResource(kUsage, CliStrings::kBadValue, "--to-ext", dest.extension);
        }
    }
    const Chaine destLabel = args.Has("to-name") ? FromArg(args.Value("to-name")) : destShort;
    const Chaine destination = dest.DescriptorIn(args.Positional()[1]);
    // The last of the argument checks; up to here no directory has been made, so these returns
    // undo nothing.
    if (!QelPath::IsValidFilePath(destination)) {
        return FailResource(kUsage, CliStrings::kBadValue, command, destination);
    }

    KeepPrivacyOf(QelPath::ParentDirectory(source));
    // Like the applications' dialogs, the tool takes a destination in a directory still to be
    // made; what it made goes again when the run fails.
    const std::filesystem::path destParent =
        std::filesystem::path(ToArg(QelPath::ParentDirectory(destination))).parent_path();
    std::filesystem::path made;
    std::error_code ec;
    // Climbs until an existing ancestor, leaving in `made` the topmost directory that is missing.
    // With destParent /a/b/c and only /a present, `made` is first /a/b/c, then /a/b. It stays
    // empty when destParent exists already.
    for (std::filesystem::path p = destParent; !p.empty() && !std::filesystem::exists(p, ec);
         p = p.parent_path()) {
        made = p;
    }
    // create_directories returns false when it creates nothing, so it is called only when
    // something is known to be missing; false then means failure.
    if (!made.empty() && !std::filesystem::create_directories(destParent, ec)) {
        return FailResource(kFailed, CliStrings::kCreateFailed, Shown(FromArg(destParent.string())));
    }
    // Only directories left empty go: a run whose undo could not finish leaves files there,
    // which may be the only copies.
    const auto undoParent = [&made, &destParent, &ec](int status) {
        if (!made.empty()) {
            // Goes from the deepest directory upwards, since remove() refuses one that still holds
            // something, and the first refusal ends the walk. Stopping at `made` spares the
            // directories that were there before: in the example above, c goes, then b, and /a
            // stays.
            for (std::filesystem::path p = destParent; !p.empty(); p = p.parent_path()) {
                if (!std::filesystem::remove(p, ec) || p == made) {
                    break;
                }
            }
        }
        // The status passes through unchanged, so that a return can wrap it whatever the removal
        // did.
        return status;
    };

    // From here on every failing return goes through undoParent.
    QelCopyFolder engine;
    if (!engine.SetSource(sourceFolder, context.appName)) {
        return undoParent(FailResource(kFailed, CliStrings::kNoFolder, Shown(source)));
    }
    engine.SetDest(QelFolder(destination), args.Has("overwrite"), destShort, destLabel);
    const Chaine sourceDir = QelPath::ParentDirectory(source);
    // The source is measured only when progress is drawn; otherwise the delegate gets a total of
    // 0.
    CliCopyDelegate delegate(sourceDir.ToUtf8(),
                             CliProgress::Drawn() ? CliProgress::Measure(ToArg(sourceDir)).bytes : 0);
    // Must precede the engine's run, as Interrupted() is consulted after it to tell a cancelled
    // run from a failed one.
    CliPrompter::CatchInterrupt();
    const bool done = move ? engine.Move(delegate) : engine.Copy(delegate);
    delegate.Finish(done);
    if (done) {
        // remove() takes an empty directory only; a refusal lands in `ec` and is ignored, so the
        // move still counts as done.
        if (move) {
            // The engine empties the source directory; the directory itself goes when nothing else
            // lived there.
            std::filesystem::remove(std::filesystem::path(ToArg(QelPath::ParentDirectory(source))), ec);
        }
        PrintResource(move ? CliStrings::kMoved : CliStrings::kCopied, Shown(destination));
        WarnIfDialogRefuses(destination);
        return kOk;
    }
    // The delegate has shown the engine's message already.
    if (engine.GetUndoFailures() > 0) {
        return undoParent(kTwoPlaces);
    }
    if (CliPrompter::Interrupted()) {
        return undoParent(FailResource(kCancelled, CliStrings::kCancelled));
    }
    return undoParent(engine.GetLastError() == kErrorSharingViolation ? kInUse : kFailed);
}

// "1,3,4" -> {1, 3, 4}; false for anything else.
bool ParseList(const std::string& text, std::set<int>& numbers) {
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        char* end = nullptr;
        const long n = std::strtol(item.c_str(), &end, 10);
        // The empty test is needed because strtol reads "" as 0 with nothing left over, so "1,,3"
        // would name exercice 0. "3x" stops at the x, and a number too large for a long comes back
        // as LONG_MAX, which the upper bound refuses.
        if (item.empty() || *end != '\0' || n < 0 || n > 999) {
            return false;
        }
        // The set drops duplicates and sorts: "4,1,4" gives {1, 4}.
        numbers.insert(static_cast<int>(n));
    }
    // An empty text never enters the loop and is refused here.
    return !numbers.empty();
}

}  // namespace

int Copy(const CliContext& context, int argc, char** argv, int first) {
    return CopyOrMove(context, argc, argv, first, false);
}

int Move(const CliContext& context, int argc, char** argv, int first) {
    return CopyOrMove(context, argc, argv, first, true);
}

// `quiet` silences only the two outcomes that return kOk; failures are reported regardless.
// `rolledBack` may be null and is only ever set to true, so the caller must initialise it to
// false.
int RecoverFirst(const Chaine& directory, bool quiet, bool* rolledBack) {
    using QelCopyFolderRecovery::Outcome;
    const QelCopyFolderRecovery::Result result =
        QelCopyFolderRecovery::Recover(NativePath::ToNative(directory));
    const Chaine journal = Shown(NativePath::FromNativeName(result.journal));
    switch (result.outcome) {
        case Outcome::Nothing:
            if (!quiet) {
                PrintResource(CliStrings::kRecoverNothing, Shown(directory));
            }
            return kOk;
        case Outcome::RolledBack:
            if (rolledBack != nullptr) {
                *rolledBack = true;
            }
            if (!quiet) {
                PrintResource(CliStrings::kRecoverRolledBack, Shown(directory), journal);
            }
            return kOk;
        case Outcome::Alive:
            return FailResource(kInUse, CliStrings::kRecoverAlive, Shown(directory));
        case Outcome::Damaged:
            return FailResource(kFailed, CliStrings::kRecoverDamaged, journal);
        // Leaves the switch for the general message below, which adds the detail given by the
        // recovery.
        case Outcome::Failed:
            break;
    }
    return FailResource(kFailed, CliStrings::kRecoverFailed, Shown(directory),
                        Chaine::FromUtf8(result.detail));
}

int Recover(const CliContext&, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {}, {});
    if (const int status = args.Check(1, "recover"); status != kOk) {
        return status;
    }
    Chaine directory = FromArg(args.Positional()[0]);
    if (QelPath::FileExists(directory)) {
        directory = QelPath::ParentDirectory(directory);  // a descriptor names its folder
    }
    bool rolledBack = false;
    const int status = RecoverFirst(directory, false, &rolledBack);
    // Sweeping waits for a kOk: when the run is still alive, or its journal is damaged or could
    // not be played back, the temporaries are left alone.
    if (status == kOk) {
        // A run killed while it wrote its journal or a move's marker touched nothing else and
        // left that temporary, beside the folder or in it: what no running process owns goes.
        Chaine folder = directory;
        // Trailing separators go first, so that the last component is the folder itself: "data/x/"
        // becomes "data/x".
        folder.TrimRight("\\/");
        const Chaine parent = QelPath::DirectoryPart(folder);
        // A bare name such as "x" has no directory part; the folder then lies in the current
        // directory, which is swept instead.
        QelLeftovers::Sweep(NativePath::ToNative(parent.IsEmpty() ? Chaine(".") : parent), false);
        QelLeftovers::SweepFolder(folder);
    }
    // Lets a script tell a run that was rolled back from one with nothing to recover, which keeps
    // kOk.
    return status == kOk && rolledBack ? kRolledBack : status;
}

int Delete(const CliContext& context, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {"yes"}, {"exercices"});
    if (const int status = args.Check(1, "delete"); status != kOk) {
        return status;
    }
    Chaine descriptor;
    if (!context.ResolveFolder(args.Positional()[0], descriptor)) {
        return kFailed;
    }
    const QelFolder folder(descriptor);
    // Asked before the delegate exists, so a folder in use is refused before any question about
    // deleting it.
    if (const int inUse = CheckNotInUse(folder); inUse != kOk) {
        return inUse;
    }
    Chaine shortName;
    if (folder.GetSoftware(shortName) == 0) {
        shortName = context.shortName;
    }
    // Stays empty without --exercices. With the option it holds at least one number, because
    // ParseList refuses an empty list.
    std::set<int> exercices;
    if (args.Has("exercices")) {
        if (!ParseList(args.Value("exercices"), exercices)) {
            return FailResource(kUsage, CliStrings::kBadValue, "--exercices",
                                Chaine::FromUtf8(args.Value("exercices")));
        }
        // All numbers are checked before anything is deleted: with "1,7" and no exercice 7,
        // exercice 1 stays too.
        for (const int n : exercices) {
            Chaine dir;
            if (folder.GetExerciceDirPath(shortName, dir, n) == 0) {
                return FailResource(kFailed, CliStrings::kNoExercice, n);
            }
        }
    }
    // The set is moved into the delegate; `exercices` must not be read after this line.
    CliDeleteDelegate delegate(args.Has("yes"), std::move(exercices));
    const QelDelExercices deletion(&folder);
    switch (deletion.Delete(delegate)) {
        case DeletionFolder:
        case DeletionExercices:
            return kOk;  // the outcome message was printed
        case DeletionNone:
            return FailResource(kCancelled, CliStrings::kNothingDeleted);
        case DeletionInUse:
            return kInUse;
        case DeletionError:
            break;
    }
    // Only DeletionError gets here. The folder may have been opened since the first check, so it
    // is asked again and kInUse takes precedence over a plain failure.
    if (const int inUse = CheckNotInUse(folder); inUse != kOk) {
        return inUse;
    }
    // When the delegate has shown no error, InfosReadFailure supplies the status; otherwise
    // kFailed is enough, the user having had a message.
    if (!delegate.ShowedError()) {
        return InfosReadFailure(folder);
    }
    return kFailed;
}

}  // namespace CliCommands
