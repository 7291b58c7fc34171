// Administration: maintenance passwords and sample folders.
#include <string>
#include <vector>

#include "apps/cli/CliArgs.h"
#include "apps/cli/CliCommands.h"
#include "apps/cli/CliOutput.h"
#include "apps/cli/CliSecret.h"
#include "apps/cli/CliStrings.h"
#include "apps/samples/SampleFolders.h"
#include "outside/qeltools/MaintenancePassword.h"

using namespace CliOutput;

namespace CliCommands {

namespace {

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

int MaintenancePassword(const CliContext&, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first, {"clear"}, {});
    if (const int status = args.Check(1, "maintenance-password"); status != kOk) {
        return status;
    }
    const std::string purpose = args.Positional()[0];
    if (!ValidPurpose(purpose)) {
        return FailResource(kUsage, CliStrings::kBadPurpose, Chaine::FromUtf8(purpose));
    }
    Chaine plain;
    if (!args.Has("clear")) {
        if (!CliSecret::ReadNew(CliStrings::kNewPassword, plain)) {
            return kUsage;
        }
        if (plain.IsEmpty()) {
            return FailResource(kUsage, CliStrings::kNoInput);
        }
    }
    if (!SetMaintenancePassword(purpose.c_str(), plain)) {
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
    if (made.empty()) {
        return FailResource(kFailed, error.empty() ? CliStrings::kSampleNothing : CliStrings::kSampleFailed,
                            Chaine::FromUtf8(error));
    }
    for (const SampleFolders::Sample& sample : made) {
        PrintResource(sample.demo ? CliStrings::kSampleDemo : CliStrings::kSampleFolder, sample.raisonSociale,
                      sample.exercices, Shown(sample.descriptor));
        if (!sample.password.IsEmpty()) {
            PrintResource(CliStrings::kSamplePassword, sample.password);
        }
    }
    return kOk;
}

}  // namespace CliCommands
