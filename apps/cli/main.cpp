// qelfolder: the command-line tool of the folder library, for administrators and scripts.
//
//     qelfolder [--app SHORT] [--ext EXT] [--app-name NAME] [--lang fr|de] COMMAND ARGUMENTS...
//
// Messages follow the library's language; the exit status is CliOutput::Status.
#include <cstdio>
#include <cstring>
#include <string>

#include "apps/cli/CliCommands.h"
#include "apps/cli/CliOutput.h"
#include "apps/cli/CliPrompter.h"
#include "apps/cli/CliStrings.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelResources.h"
#include "platform/CodePage.h"
#include "platform/CodePageRefusal.h"
#include "platform/window/HeadlessBackend.h"

namespace {

struct NamedCommand {
    const char* name;
    CliCommands::Command run;
};

constexpr NamedCommand kCommands[] = {
    {"create", CliCommands::Create},
    {"info", CliCommands::Info},
    {"list", CliCommands::List},
    {"rename", CliCommands::Rename},
    {"password", CliCommands::Password},
    {"exercice", CliCommands::Exercice},
    {"copy", CliCommands::Copy},
    {"move", CliCommands::Move},
    {"delete", CliCommands::Delete},
    {"backup", CliCommands::Backup},
    {"need-backup", CliCommands::NeedBackup},
    {"restore", CliCommands::Restore},
    {"maintenance-password", CliCommands::MaintenancePassword},
    {"sample", CliCommands::Sample},
};

bool IsOption(const char* arg, const char* name) {
    return std::strcmp(arg, name) == 0;
}

// Every argument must have an exact Windows-1252 form: one that had none would reach the
// folders changed ("архив.zip" and "копия.zip" would both name "?????.zip"). Usage status and
// the argument named when one has not.
int CheckArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!CodePage::Utf8To1252Exact(argv[i])) {
            std::fprintf(stderr, "qelfolder: %s\n", CodePageRefusal::Message(argv[i]).c_str());
            return CliOutput::kUsage;
        }
    }
    return CliOutput::kOk;
}

}  // namespace

int main(int argc, char** argv) {
    CliPrompter prompter;
    CliContext context;
    context.prompter = &prompter;

    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (IsOption(argv[i], "--help")) {
            CliOutput::PrintResource(CliStrings::kUsage);
            return CliOutput::kOk;
        }
        if (i + 1 >= argc) {
            return CliOutput::FailResource(CliOutput::kUsage, CliStrings::kOptionNeedsValue,
                                           Chaine::FromUtf8(argv[i]));
        }
        const std::string value = argv[i + 1];
        if (IsOption(argv[i], "--app")) {
            context.shortName = CliOutput::FromArg(value);
        } else if (IsOption(argv[i], "--ext")) {
            context.extension = CliOutput::FromArg(value);
        } else if (IsOption(argv[i], "--app-name")) {
            context.appName = Chaine::FromUtf8(value);
        } else if (IsOption(argv[i], "--lang")) {
            QelResources::SetLanguage(value == "de" || value == "2055" ? QelResources::kGerman
                                                                       : QelResources::kFrench);
        } else {
            return CliOutput::FailResource(CliOutput::kUsage, CliStrings::kUnknownOption,
                                           Chaine::FromUtf8(argv[i]));
        }
    }
    if (context.extension.StartsWith(".")) {
        context.extension = context.extension.Mid(1);
    }
    if (const int status = CheckArguments(argc, argv); status != CliOutput::kOk) {
        return status;
    }
    if (i >= argc) {
        CliOutput::Fail(CliOutput::kUsage, Chaine::Load(CliStrings::kNoCommand));
        return CliOutput::kUsage;
    }
    if (IsOption(argv[i], "help")) {
        CliOutput::PrintResource(CliStrings::kUsage);
        return CliOutput::kOk;
    }

    QelAppVariables::Set("App.ShortName", context.shortName);
    QelAppVariables::Set("App.Name", context.appName);
    HeadlessBackend backend(prompter);
    WindowBackend::Install(&backend);
    int status = -1;
    for (const NamedCommand& command : kCommands) {
        if (IsOption(argv[i], command.name)) {
            status = command.run(context, argc, argv, i + 1);
            break;
        }
    }
    if (status < 0) {
        status = CliOutput::FailResource(CliOutput::kUsage, CliStrings::kUnknownCommand,
                                         Chaine::FromUtf8(argv[i]));
    }
    WindowBackend::Install(nullptr);
    return status;
}
