#include "apps/cli/CliMain.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "apps/cli/CliCommands.h"
#include "apps/cli/CliOutput.h"
#include "apps/cli/CliPrompter.h"
#include "apps/cli/CliReport.h"
#include "apps/cli/CliStrings.h"
#include "apps/cli/CliUsage.h"
#include "foundation/CodePage.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "foundation/QelResources.h"
#include "platform/CodePageRefusal.h"
#include "platform/window/HeadlessBackend.h"

#ifndef QELFOLDER_VERSION
#define QELFOLDER_VERSION "0"
#endif

using namespace CliOutput;

namespace CliMain {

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
    {"recover", CliCommands::Recover},
};

const NamedCommand* Find(const char* name) {
    for (const NamedCommand& command : kCommands) {
        if (std::strcmp(command.name, name) == 0) {
            return &command;
        }
    }
    return nullptr;
}

// "--lang": the resource languages by name or by their Windows number.
bool SetLanguage(const std::string& value) {
    if (value == "fr" || value == "1036") {
        QelResources::SetLanguage(QelResources::kFrench);
    } else if (value == "de" || value == "2055") {
        QelResources::SetLanguage(QelResources::kGerman);
    } else {
        return false;
    }
    return true;
}

// The global options before the command, from argv[*i]; on return *i is the command's index.
// kOk, kHelpShown (help or version printed) or the status of a fault, which is printed.
int GlobalOptions(int argc, char** argv, int& i, CliContext& context) {
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            PrintAsked(CliUsage::All());
            return kHelpShown;
        }
        if (arg == "--version") {
            PrintAsked(Chaine("qelfolder " QELFOLDER_VERSION));
            return kHelpShown;
        }
        if (TakeCommonFlag(arg)) {
            continue;
        }
        if (arg.compare(0, 2, "--") != 0 || arg.size() < 3) {
            return kOk;  // the command
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (name != "--app" && name != "--ext" && name != "--app-name" && name != "--lang") {
            return FailResource(kUsage, CliStrings::kUnknownOption, Chaine::FromUtf8(arg));
        }
        if (equals == std::string::npos && i + 1 >= argc) {
            return FailResource(kUsage, CliStrings::kOptionNeedsValue, Chaine::FromUtf8(arg));
        }
        const std::string value = equals != std::string::npos ? arg.substr(equals + 1) : argv[++i];
        if (name == "--app") {
            context.shortName = FromArg(value);
        } else if (name == "--ext") {
            context.extension = FromArg(value);
        } else if (name == "--app-name") {
            context.appName = Chaine::FromUtf8(value);
        } else if (!SetLanguage(value)) {
            return FailResource(kUsage, CliStrings::kBadValue, "--lang", Chaine::FromUtf8(value));
        }
    }
    return kOk;
}

// Every argument must have an exact Windows-1252 form: one that had none would reach the
// folders changed ("архив.zip" and "копия.zip" would both name "?????.zip"). Usage status and
// the argument named when one has not.
int CheckArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!CodePage::Utf8To1252Exact(argv[i])) {
            return FailUtf8(kUsage, CodePageRefusal::Message(argv[i]));
        }
    }
    return kOk;
}

// "help [COMMAND]".
int Help(int argc, char** argv, int first) {
    while (first < argc && TakeCommonFlag(argv[first])) {
        ++first;
    }
    if (first >= argc) {
        PrintAsked(CliUsage::All());
        return kOk;
    }
    const Chaine usage = CliUsage::Of(argv[first]);
    if (usage.IsEmpty()) {
        return FailResource(kUsage, CliStrings::kUnknownCommand, Chaine::FromUtf8(argv[first]));
    }
    PrintAsked(usage);
    return kOk;
}

int Dispatch(int argc, char** argv, int i, CliContext& context) {
    if (const int status = GlobalOptions(argc, argv, i, context); status != kOk) {
        return status;
    }
    if (context.extension.StartsWith(".")) {
        context.extension = context.extension.Mid(1);
    }
    if (const int status = CheckArguments(argc, argv); status != kOk) {
        return status;
    }
    // A short name and an extension become file names: "../evil" would reach outside the folder.
    for (const auto& [option, value] : {std::pair<const char*, const Chaine&>{"--app", context.shortName},
                                        std::pair<const char*, const Chaine&>{"--ext", context.extension}}) {
        if (!QelPath::IsCreatableName(value)) {
            return FailResource(kUsage, CliStrings::kBadValue, option, value);
        }
    }
    if (i >= argc) {
        return FailResource(kUsage, CliStrings::kNoCommand);
    }
    if (std::strcmp(argv[i], "help") == 0) {
        return Help(argc, argv, i + 1);
    }
    const NamedCommand* command = Find(argv[i]);
    if (command == nullptr) {
        return FailResource(kUsage, CliStrings::kUnknownCommand, Chaine::FromUtf8(argv[i]));
    }
    QelAppVariables::Set("App.ShortName", context.shortName);
    QelAppVariables::Set("App.Name", context.appName);
    HeadlessBackend backend(*context.prompter);
    WindowBackend::Install(&backend);
    const int status = command->run(context, argc, argv, i + 1);
    WindowBackend::Install(nullptr);
    return status;
}

// The command's name for the document: argv's first word that is not an option.
const char* CommandName(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (Find(argv[i]) != nullptr || std::strcmp(argv[i], "help") == 0) {
            return argv[i];
        }
    }
    return "";
}

}  // namespace

int Run(int argc, char** argv) {
    CliPrompter prompter;
    CliContext context;
    context.prompter = &prompter;
    int status = Dispatch(argc, argv, 1, context);
    if (status == kHelpShown) {
        status = kOk;
    }
    if (CurrentMode().json) {
        std::printf("%s\n", CliReport::Document(CommandName(argc, argv), status).c_str());
    }
    // A result that could not be written is a failure, not a success with nothing to show.
    if (const int error = StdoutError(); error != 0) {
        FailResource(kFailed, CliStrings::kStdoutFailed, Cause(error));
        return status == kOk || status == kNo ? static_cast<int>(kFailed) : status;
    }
    return status;
}

}  // namespace CliMain
