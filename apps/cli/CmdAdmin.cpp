// Administration: maintenance passwords and sample folders.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "apps/cli/CliArgs.h"
#include "apps/cli/CliCommands.h"
#include "apps/cli/CliOutput.h"
#include "apps/cli/CliSecret.h"
#include "apps/cli/CliStrings.h"
#include "apps/samples/SampleFolders.h"
#include "outside/qeltools/MaintenancePassword.h"
#include "platform/QelSystemSettings.h"

using namespace CliOutput;

namespace CliCommands {

namespace {

// Accepts 1 to 64 ASCII letters, digits and underscores. The explicit ranges keep the locale out
// of the test, and an accented letter fails because its UTF-8 bytes match none of them.
bool ValidPurpose(const std::string& purpose) {
    if (purpose.empty() || purpose.size() > 64) {
        return false;
    }
    for (const char c : purpose) {
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum && c != '_') {
            return false;
        }
    }
    return true;
}

}  // namespace

// Settles the arguments, the place of storage and the rights first, then asks for the current
// password, then for the new one, and stores last. A return before the setters therefore leaves
// the stored password as it was.
int MaintenancePassword(const CliContext&, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {"clear", "system"}, {});
    if (const int status = args.Check(1, "maintenance-password"); status != kOk) {
        return status;
    }
    const std::string purpose = args.Positional()[0];
    if (!ValidPurpose(purpose)) {
        return FailResource(kUsage, CliStrings::kBadPurpose, Chaine::FromUtf8(purpose));
    }
    const bool system = args.Has("system");
    const Chaine systemPath = FromArg(QelSystemSettings::Path());
    const MaintenanceSource source = MaintenancePasswordSource(purpose.c_str());
    if (!system && source == MaintenanceSource::kSystem) {
        // A password in the user's registry would not be used.
        return FailResource(kFailed, CliStrings::kMaintenanceBySystem, purpose.c_str(), systemPath);
    }
    // Tested before any secret is asked for, so nobody types passwords for a write that cannot
    // succeed. The write can still fail later, and then reports its own cause.
    if (system && ::geteuid() != 0 && ::geteuid() != QelSystemSettings::ExpectedOwner()) {
        return FailResource(kFailed, CliStrings::kSystemNotWritable, systemPath, Cause(EACCES));
    }
    // Whoever replaces a maintenance password must know it: else the new one would open every
    // folder whose password it stands in for.
    const bool replacing =
        (system ? source == MaintenanceSource::kSystem : source == MaintenanceSource::kUser) &&
        HasMaintenancePassword(purpose.c_str());
    // The option --clear plays no part in this test, so removing a password needs the current one
    // just as changing it does.
    if (replacing) {
        Chaine typed;
        if (!CliSecret::Read(CliStrings::kCurrentMaintenance, typed)) {
            return CliSecret::FailUnread();
        }
        if (!IsValidMaintenancePassword(typed, purpose.c_str())) {
            return FailResource(kNo, CliStrings::kWrongPassword);
        }
    }
    // Stays empty with --clear, and the setters below take the empty text as the request to remove
    // the password. That is why an empty one typed as a new password is refused: it would clear
    // instead of set.
    Chaine plain;
    if (!args.Has("clear")) {
        if (!CliSecret::ReadNew(CliStrings::kNewPassword, plain)) {
            return kUsage;
        }
        if (plain.IsEmpty()) {
            return FailResource(kUsage, CliStrings::kEmptyPassword);
        }
    }
    if (system) {
        int error = 0;
        if (!SetSystemMaintenancePassword(purpose.c_str(), plain, &error)) {
            return FailResource(kFailed, CliStrings::kSystemNotWritable, systemPath, Cause(error));
        }
        // A cleared system password falls through to the message shared with the user's setting;
        // only a newly set one names the system path.
        if (!plain.IsEmpty()) {
            PrintResource(CliStrings::kMaintenanceSystemSet, purpose.c_str(), systemPath);
            return kOk;
        }
    } else if (!SetMaintenancePassword(purpose.c_str(), plain)) {
        return FailResource(kFailed, CliStrings::kSettingFailed);
    }
    PrintResource(plain.IsEmpty() ? CliStrings::kMaintenanceCleared : CliStrings::kMaintenanceSet,
                  purpose.c_str());
    return kOk;
}

int Sample(const CliContext&, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {}, {"demo-dir"});
    if (const int status = args.Check(1, "sample"); status != kOk) {
        return status;
    }
    std::string error;
    const std::vector<SampleFolders::Sample> made =
        SampleFolders::Build(FromArg(args.Positional()[0]), FromArg(args.Value("demo-dir")), &error);
    // An empty list is what marks failure; the error text then only chooses between "nothing made"
    // and "failed".
    if (made.empty()) {
        return FailResource(kFailed, error.empty() ? CliStrings::kSampleNothing : CliStrings::kSampleFailed,
                            Chaine::FromUtf8(error));
    }
    for (const SampleFolders::Sample& sample : made) {
        PrintResource(sample.demo ? CliStrings::kSampleDemo : CliStrings::kSampleFolder, sample.raisonSociale,
                      sample.exercices, Shown(sample.descriptor));
        // Samples without a password get no second line.
        if (!sample.password.IsEmpty()) {
            PrintResource(CliStrings::kSamplePassword, sample.password);
        }
    }
    return kOk;
}

}  // namespace CliCommands
