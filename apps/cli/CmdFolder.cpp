// Commands on what one folder stores: create, info, rename, password, exercice.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/cli/CliArgs.h"
#include "apps/cli/CliCommands.h"
#include "apps/cli/CliJson.h"
#include "apps/cli/CliOutput.h"
#include "apps/cli/CliReport.h"
#include "apps/cli/CliSecret.h"
#include "apps/cli/CliStrings.h"
#include "apps/samples/SampleFolders.h"
#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"
#include "folder/builder/QelFolderBuilder.h"
#include "folder/sInfos.h"
#include "foundation/QelPath.h"
#include "outside/qeltools/MaintenancePassword.h"
#include "outside/rizar32/CCryptPassword.h"
#include "outside/rizar32/CQelKey.h"
#include "platform/QelPathOnDisk.h"
#include "password/QelFolderPasswordDlg.h"

using namespace CliOutput;

namespace CliCommands {

namespace {

// The arguments of a command on an existing folder (its first argument): kOk with the
// descriptor, or the status of the fault, which is printed.
int FolderArguments(const CliArgs& args, std::size_t count, const char* command, const CliContext& context,
                    Chaine& descriptor) {
    // The count is checked first because the next step reads the first positional argument, and
    // callers rely on it when they read the others.
    if (const int status = args.Check(count, command); status != kOk) {
        return status;
    }
    return context.ResolveFolder(args.Positional()[0], descriptor) ? kOk : kFailed;
}

// The range is tested on the long, before the cast, so that a large number is refused and not cut
// down: with a high of 65535, "70000" gives false. Empty text and trailing characters ("3a") are
// refused too, and value is then left as it was.
bool ParseInt(const std::string& text, int low, int high, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// Trim works on a copy, so a name of blanks only is refused while the blanks around a real name
// are kept. The length must stay below the size of the record's field, which leaves room for the
// closing zero: a field of 10 bytes would take 9 characters. Line breaks are refused as well.
bool ValidCompanyName(const Chaine& name) {
    return !Chaine(name).Trim().IsEmpty() &&
           name.GetLength() < static_cast<int>(sizeof(sInfos::raisonSociale)) && name.FindOneOf("\r\n") < 0;
}

Chaine YesNo(bool yes) {
    return Chaine::Load(yes ? CliStrings::kYes : CliStrings::kNo);
}

// A zero date gives the "no date" text whatever the time holds; otherwise the day comes first, as
// in 31/03/2024 18:05:00.
Chaine DateText(const sDate& date, const sTime& time) {
    if (date.IsZero()) {
        return Chaine::Load(CliStrings::kNoDate);
    }
    return Chaine::Format("%02u/%02u/%04u %02u:%02u:%02u", date.day, date.month, date.year, time.hour,
                          time.minute, time.second);
}

// The number of fiscal years of the folder's application, with the prefix.
Chaine ShortNameOf(const QelFolder& folder, const CliContext& context) {
    Chaine shortName;
    // A folder that names no application of its own is read as one of the context's application.
    return folder.GetSoftware(shortName) != 0 ? shortName : context.shortName;
}

// Asks for the folder's current password when it has one; true when the user knew it (or a
// maintenance password for lost folder passwords).
bool KnowsPassword(const CCryptPassword& password) {
    // Nothing is read in this case, so a script that pipes its answers must not send a line for a
    // current password that does not exist.
    if (password.Exists() == 0) {
        return true;
    }
    Chaine typed;
    if (!CliSecret::Read(CliStrings::kCurrentPassword, typed)) {
        return false;
    }
    // The maintenance password for this purpose is tried only after the folder's own has failed to
    // match.
    return password.Is(typed) || IsValidMaintenancePassword(typed, QelFolderPasswordDlg::kMaintenancePurpose);
}

// A new password that the cipher takes; false with the error printed. An empty one is refused:
// a password is only ever removed by "password clear".
bool ReadNewPassword(Chaine& plain, int& status) {
    // The status is written only on failure; the caller's value stays untouched when a password is
    // accepted.
    if (!CliSecret::ReadNew(CliStrings::kNewPassword, plain)) {
        status = kUsage;
        return false;
    }
    if (plain.IsEmpty()) {
        status = FailResource(kUsage, CliStrings::kEmptyPassword);
        return false;
    }
    // Refused here, before the caller builds a CCryptPassword from the text.
    if (plain.GetLength() > CCryptPassword::kMaxLength) {
        status = FailResource(kUsage, CliStrings::kPasswordTooLong, CCryptPassword::kMaxLength);
        return false;
    }
    return true;
}

// A date and time as ISO 8601 text ("2024-03-31T18:05:00"), null when none was recorded.
void IsoDate(CliJson& json, const char* key, const sDate& date, const sTime& time) {
    // Written before the test, so the key is present either way and a reader of the document finds
    // null, not a missing member.
    json.Key(key);
    if (date.IsZero()) {
        json.Null();
    } else {
        json.Utf8(Chaine::Format("%04u-%02u-%02uT%02u:%02u:%02u", date.year, date.month, date.day, time.hour,
                                 time.minute, time.second)
                      .Str());
    }
}

// The "result" of info --json (schema in docs/qelfolder.md).
void ReportInfo(const QelFolder& folder, const Chaine& shortName, const Chaine& company, bool hasPassword) {
    CliJson json;
    json.BeginObject()
        .Member("descriptor", Shown(folder.GetIniPath()))
        .Member("application", shortName)
        .Member("version", Chaine::Format("%u.%u", static_cast<unsigned>(folder.GetMajorVersion()),
                                          static_cast<unsigned>(folder.GetMinorVersion())))
        .Member("format", static_cast<unsigned>(folder.GetDBFormatVersion()))
        .Member("key", CQelKey(folder.GetQelKey()).GetText())
        .Member("demo", folder.IsDemo() != 0)
        .Member("country", folder.GetCountry())
        .Member("company", company)
        .Member("password", hasPassword);
    sTime time;
    // The time is set to zero before each getter, so that one that leaves it alone does not show
    // the time of the date before. IsoDate takes the time by reference and therefore reads what
    // the getter has put there.
    IsoDate(json, "last_open", folder.GetLastOpenDate(&(time = sTime{})), time);
    IsoDate(json, "last_close", folder.GetLastCloseDate(&(time = sTime{})), time);
    IsoDate(json, "last_backup", folder.GetLastBackupDate(&(time = sTime{})), time);
    json.Key("exercices").BeginArray();
    // Numbers may have gaps, so each one up to the last is tried and those without a directory are
    // skipped: with years 0, 1 and 3 the loop runs four times and writes three entries. A negative
    // last number gives an empty array.
    for (int n = 0, last = folder.GetLastExercice(shortName); n <= last; ++n) {
        Chaine dir;
        Chaine name;
        if (folder.GetExerciceDirPath(shortName, dir, n) != 0) {
            folder.GetExerciceName(name, n);
            json.BeginObject()
                .Member("number", n)
                .Member("name", name)
                .Member("directory", QelPath::FileName(dir))
                .EndObject();
        }
    }
    json.EndArray().Key("scenario").BeginObject();
    // Opened parameters have to be given back with CloseFolderParams, and only after the last read
    // through the pointer.
    const QelFolderParams* params = folder.OpenFolderParams();
    for (const std::string& key : params->Text().KeyNames("Scenario")) {
        json.Key(Chaine(key).ToUtf8()).Text(Chaine(params->Text().Value("Scenario", key).value_or("")));
    }
    folder.CloseFolderParams(params);
    // The first EndObject closes "scenario", the second the whole result.
    CliReport::SetResult(json.EndObject().EndObject());
}

void PrintScenario(const QelFolder& folder) {
    const QelFolderParams* params = folder.OpenFolderParams();
    const std::vector<std::string> keys = params->Text().KeyNames("Scenario");
    if (keys.empty()) {
        PrintResource(CliStrings::kInfoScenario, Chaine::Load(CliStrings::kScenarioNone));
    } else {
        // With an empty value the line serves as a heading for the indented keys that follow.
        PrintResource(CliStrings::kInfoScenario, Chaine());
        for (const std::string& key : keys) {
            Print("  " + Chaine(key) + " = " + Chaine(params->Text().Value("Scenario", key).value_or("")));
        }
    }
    folder.CloseFolderParams(params);
}

// Removes a folder directory that a failed creation made.
// What a creation is about to make, so that a failure can take it away again: the whole
// directory when it did not exist, else the descriptor, the fiscal-year directories and (unless
// it was another application's) the company record.
struct CreationUndo {
    Chaine directory;
    // True when the directory was absent before the creation; removing it then takes everything
    // inside with it, and the list below is not needed.
    bool directoryMade = false;
    // Only paths that were found absent may be listed, because remove_all deletes a whole tree: an
    // existing fiscal year put here would be lost when a creation fails.
    std::vector<Chaine> made;

    // Hands back the status it was given, so that a caller can report and undo in one return
    // statement. The argument is evaluated first, so the message is out before anything is
    // removed. Errors of the removal are dropped, and the status stays that of the failed
    // creation.
    int operator()(int status) const {
        std::error_code ignored;
        if (directoryMade) {
            std::filesystem::remove_all(ToArg(directory), ignored);
            return status;
        }
        for (const Chaine& path : made) {
            std::filesystem::remove_all(ToArg(path), ignored);
        }
        return status;
    }
};

}  // namespace

// Arguments, existing paths and the password are all settled before the builder runs, so only a
// failure of Build has to go through the undo.
int Create(const CliContext& context, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {"password", "demo", "private"},
                       {"company", "country", "version", "exercices"});
    int status = args.Check(1, "create");
    if (status != kOk) {
        return status;
    }
    const Chaine descriptor = context.DescriptorIn(args.Positional()[0]);
    const Chaine directory = QelPath::ParentDirectory(descriptor);
    const Chaine company = Chaine::FromUtf8(args.Value("company"));
    const Chaine country = Chaine::FromUtf8(args.Value("country", "FR"));
    int major = 1, minor = 0, exercices = 1;
    const std::string version = args.Value("version", "1.0");
    const std::size_t dot = version.find('.');
    // The text is split at the first dot: "2.5" gives 2 and 5, and "3" has no dot, so minor keeps
    // its 0. "1.2.3" is refused because "2.3" is not a whole number, and "2." because nothing
    // follows the dot. The limit of 65535 is what lets both parts be cast to unsigned short below.
    if (!ParseInt(version.substr(0, dot), 0, 65535, major) ||
        (dot != std::string::npos && !ParseInt(version.substr(dot + 1), 0, 65535, minor))) {
        return FailResource(kUsage, CliStrings::kBadValue, "--version", Chaine::FromUtf8(version));
    }
    if (!ParseInt(args.Value("exercices", "1"), 1, 99, exercices)) {
        return FailResource(kUsage, CliStrings::kBadValue, "--exercices",
                            Chaine::FromUtf8(args.Value("exercices")));
    }
    if (country.GetLength() != 2) {
        return FailResource(kUsage, CliStrings::kBadValue, "--country", country);
    }
    // Create never writes over a folder; an existing descriptor ends it here, and an existing
    // fiscal-year directory does so further down.
    if (QelPath::Exists(descriptor)) {
        return FailResource(kFailed, CliStrings::kFolderExists, Shown(descriptor));
    }
    Chaine infosPath;
    QelFolder folder(descriptor);
    folder.GetInfosPath(infosPath);
    const bool sharedRecord = QelPath::FileExists(infosPath);  // another application's folder here
    // The company name is required only when this creation writes the record; with a shared one,
    // --company is neither checked nor used.
    if (!sharedRecord && !ValidCompanyName(company)) {
        return FailResource(kUsage, CliStrings::kBadValue, "--company", company);
    }
    Chaine password;
    // Asked for before anything is made, so a refused or unread password leaves nothing to take
    // away.
    if (args.Has("password") && !ReadNewPassword(password, status)) {
        return status;
    }

    // Has to be filled in before the builder runs, since it records whether the directory was
    // there beforehand. The descriptor can be listed at once: it was found absent above.
    CreationUndo undo{directory, !QelPath::DirectoryExists(directory), {folder.GetIniPath()}};
    if (args.Has("private")) {
        // Everything made from here on is the owner's alone; the library keeps the modes of the
        // files it rewrites.
        ::umask(077);
        // The mask affects only what is created later, so a directory that is already there needs
        // its mode changed directly. A new one gets it from the mask: 0777 without 077 is 0700.
        if (!undo.directoryMade && ::chmod(ToArg(directory).c_str(), 0700) != 0) {
            return FailResource(kFailed, CliStrings::kCreateFailed, Shown(directory));
        }
    }
    // A shared record must stay out of the list, or a failed creation would delete the other
    // application's data.
    if (!sharedRecord) {
        undo.made.push_back(infosPath);
    }
    // Fiscal years count from 0: with --exercices 3 the directories 0, 1 and 2 must all be free.
    // This loop and the one that fills the spec have to cover the same numbers, else the undo
    // would miss a directory.
    for (int n = 0; n < exercices; ++n) {
        Chaine exerciceDir;
        folder.GetExerciceDirPath(context.shortName, exerciceDir, n);
        if (QelPath::Exists(exerciceDir)) {
            return FailResource(kFailed, CliStrings::kFolderExists, Shown(exerciceDir));  // data of its own
        }
        undo.made.push_back(exerciceDir);
    }
    QelNewFolder spec;
    spec.application = context.shortName;
    spec.raisonSociale = sharedRecord ? Chaine() : company;  // another application's record is kept
    spec.password = password;
    spec.country = country;
    spec.demo = args.Has("demo");
    spec.major = static_cast<unsigned short>(major);
    spec.minor = static_cast<unsigned short>(minor);
    for (int n = 0; n < exercices; ++n) {
        spec.exercices.emplace_back(n);
    }
    QelFolderBuilder builder(descriptor, SampleFolders::AccountingLayout);
    if (!builder.Build(spec)) {
        return undo(FailResource(kFailed, CliStrings::kCreateFailed, Shown(builder.FailedPath())));
    }
    PrintResource(CliStrings::kCreated, Shown(descriptor));
    WarnIfDialogRefuses(descriptor);
    return kOk;
}

int Info(const CliContext& context, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {}, {});
    Chaine descriptor;
    if (const int status = FolderArguments(args, 1, "info", context, descriptor); status != kOk) {
        return status;
    }
    const QelFolder folder(descriptor);
    const Chaine shortName = ShortNameOf(folder, context);
    Chaine company;
    CCryptPassword password;
    // Either read giving 0 ends the command before a line is printed, so a damaged record never
    // yields half a listing.
    if (folder.GetRaisonSociale(company) == 0 || folder.GetPassword(password) == 0) {
        return InfosReadFailure(folder);
    }
    if (CurrentMode().json) {
        // The JSON form covers the same data, so the printed listing below is skipped altogether.
        ReportInfo(folder, shortName, company, password.Exists() != 0);
        Print(company);
        return kOk;
    }
    sTime time;
    PrintResource(CliStrings::kInfoDescriptor, Shown(descriptor));
    PrintResource(CliStrings::kInfoApplication, shortName);
    PrintResource(CliStrings::kInfoVersion, static_cast<unsigned>(folder.GetMajorVersion()),
                  static_cast<unsigned>(folder.GetMinorVersion()),
                  static_cast<unsigned>(folder.GetDBFormatVersion()));
    PrintResource(CliStrings::kInfoKey, CQelKey(folder.GetQelKey()).GetText());
    PrintResource(CliStrings::kInfoDemo, YesNo(folder.IsDemo() != 0));
    PrintResource(CliStrings::kInfoCountry, folder.GetCountry());
    PrintResource(CliStrings::kInfoCompany, company);
    PrintResource(CliStrings::kInfoPassword, YesNo(password.Exists() != 0));
    // Fetched in a statement of its own, so that the time is filled in before DateText uses it; it
    // is zeroed again for each date.
    const sDate opened = folder.GetLastOpenDate(&(time = sTime{}));
    PrintResource(CliStrings::kInfoLastOpen, DateText(opened, time));
    const sDate closed = folder.GetLastCloseDate(&(time = sTime{}));
    PrintResource(CliStrings::kInfoLastClose, DateText(closed, time));
    const sDate backup = folder.GetLastBackupDate(&(time = sTime{}));
    PrintResource(CliStrings::kInfoLastBackup, DateText(backup, time));
    PrintResource(CliStrings::kInfoExercices, folder.GetExercicesCount(shortName));
    for (int n = 0, last = folder.GetLastExercice(shortName); n <= last; ++n) {
        Chaine dir;
        Chaine name;
        if (folder.GetExerciceDirPath(shortName, dir, n) != 0) {
            folder.GetExerciceName(name, n);
            // The temporary text from FileName lives until the whole statement ends, so the
            // pointer from c_str() is still valid while Format reads it.
            Print(Chaine::Format("  %3d  %s  (%s)", n, name.c_str(), QelPath::FileName(dir).c_str()));
        }
    }
    PrintScenario(folder);
    return kOk;
}

int Rename(const CliContext& context, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {}, {});
    Chaine descriptor;
    if (const int status = FolderArguments(args, 2, "rename", context, descriptor); status != kOk) {
        return status;
    }
    const Chaine name = Chaine::FromUtf8(args.Positional()[1]);
    if (!ValidCompanyName(name)) {
        return FailResource(kUsage, CliStrings::kBadValue, Chaine::Load(CliStrings::kArgCompanyName), name);
    }
    QelFolder folder(descriptor);
    Chaine old;
    // The present name is needed because SetRaisonSociale takes it together with the new one; when
    // it cannot be read, nothing is changed.
    if (folder.GetRaisonSociale(old) == 0) {
        return InfosReadFailure(folder);
    }
    // Comes after the checks on the arguments and right before the write, which keeps the time
    // short in which another program could open the folder.
    if (const int inUse = CheckNotInUse(folder); inUse != kOk) {
        return inUse;
    }
    if (folder.SetRaisonSociale(name, old) == 0) {
        return FailResource(kFailed, CliStrings::kWriteFailed, Shown(descriptor), folder.GetLastError());
    }
    PrintResource(CliStrings::kRenamed, name);
    return kOk;
}

int Password(const CliContext& context, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {}, {});
    Chaine descriptor;
    if (const int status = FolderArguments(args, 2, "password", context, descriptor); status != kOk) {
        return status;
    }
    const std::string action = args.Positional()[1];
    // An unknown action is refused before the folder is read or a secret asked for; the code below
    // can then treat whatever is not "check" or "clear" as "set".
    if (action != "set" && action != "clear" && action != "check") {
        return FailResource(kUsage, CliStrings::kBadValue, Chaine::Load(CliStrings::kArgPasswordAction),
                            Chaine::FromUtf8(action));
    }
    QelFolder folder(descriptor);
    Chaine company;
    CCryptPassword current;
    // The company name is read along with the password because a new CCryptPassword is built from
    // both.
    if (folder.GetRaisonSociale(company) == 0 || folder.GetPassword(current) == 0) {
        return InfosReadFailure(folder);
    }
    // Only reads, so it returns before the in-use test that guards the writing actions.
    if (action == "check") {
        Chaine typed;
        if (!CliSecret::Read(CliStrings::kPasswordPrompt, typed)) {
            return CliSecret::FailUnread();
        }
        // Compares with the folder's own password alone; a maintenance password, which
        // KnowsPassword would accept, counts as wrong here.
        if (!current.Is(typed)) {
            return FailResource(kNo, CliStrings::kWrongPassword);
        }
        PrintResource(CliStrings::kPasswordRight);
        return kOk;
    }
    // Clearing a password that is not there succeeds without asking for anything, so a script may
    // repeat the command.
    if (action == "clear" && current.Exists() == 0) {
        PrintResource(CliStrings::kNoPasswordSet);
        return kOk;
    }
    // Also true at once for "set" on a folder without a password, which then goes straight to the
    // new one.
    if (!KnowsPassword(current)) {
        return FailResource(kNo, CliStrings::kWrongPassword);
    }
    Chaine plain;
    int status = kOk;
    // With "clear" the right-hand side is not evaluated, so no new password is asked for.
    if (action == "set" && !ReadNewPassword(plain, status)) {
        return status;
    }
    // Tested after the typing, which may take a while, so that a folder opened by another program
    // in the meantime is noticed before the write.
    if (const int inUse = CheckNotInUse(folder); inUse != kOk) {
        return inUse;
    }
    const bool clear = action == "clear";
    // A default CCryptPassword stands for no password at all, which is how "clear" removes it.
    if (folder.SetPassword(clear ? CCryptPassword() : CCryptPassword(plain, company)) == 0) {
        return FailResource(kFailed, CliStrings::kWriteFailed, Shown(descriptor), folder.GetLastError());
    }
    PrintResource(clear ? CliStrings::kPasswordCleared : CliStrings::kPasswordSet);
    return kOk;
}

int Exercice(const CliContext& context, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {}, {});
    Chaine descriptor;
    if (const int status = FolderArguments(args, 3, "exercice", context, descriptor); status != kOk) {
        return status;
    }
    int n = 0;
    if (!ParseInt(args.Positional()[1], 0, 999, n)) {
        return FailResource(kUsage, CliStrings::kBadValue, Chaine::Load(CliStrings::kArgExerciceNumber),
                            Chaine::FromUtf8(args.Positional()[1]));
    }
    const Chaine name = Chaine::FromUtf8(args.Positional()[2]);
    // Trims a copy, so only a name of nothing but blanks is refused and the stored one keeps its
    // spacing; a line break is refused as well.
    if (Chaine(name).Trim().IsEmpty() || name.FindOneOf("\r\n") >= 0) {
        return FailResource(kUsage, CliStrings::kBadValue, Chaine::Load(CliStrings::kArgExerciceName), name);
    }
    QelFolder folder(descriptor);
    Chaine oldName;
    // The old name itself is not used: reading it shows whether the fiscal year exists, so that a
    // name is never stored for a missing one.
    if (folder.GetExerciceName(oldName, n) == 0) {
        return FailResource(kFailed, CliStrings::kNoExercice, n);
    }
    if (const int inUse = CheckNotInUse(folder); inUse != kOk) {
        return inUse;
    }
    if (folder.SetExerciceName(name, n) == 0) {
        return FailResource(kFailed, CliStrings::kWriteFailed, Shown(descriptor), folder.GetLastError());
    }
    PrintResource(CliStrings::kExerciceNamed, n, name);
    return kOk;
}

}  // namespace CliCommands
