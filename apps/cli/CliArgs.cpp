/*
 * Turns the argv tail of one command into positional arguments, flags and option values, in a
 * single left-to-right pass made by the constructor. The pass stops at the first fault and stores
 * its message without printing it. Check prints that message later, so a command calls it before
 * relying on the parsed values.
 */
#include "apps/cli/CliArgs.h"

#include <algorithm>
#include <cstring>

#include "apps/cli/CliOutput.h"
#include "apps/cli/CliStrings.h"
#include "apps/cli/CliUsage.h"
#include "foundation/Chaine.h"

namespace {

bool Contains(std::initializer_list<const char*> names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&name](const char* n) { return name == n; });
}

std::string Text(unsigned id, const std::string& argument) {
    return Chaine::FormatResource(id, Chaine::FromUtf8(argument)).ToUtf8();
}

}  // namespace

CliArgs::CliArgs(int argc, char** argv, int first, std::initializer_list<const char*> flags,
                 std::initializer_list<const char*> options) {
    bool onlyPositional = false;
    for (int i = first; i < argc && m_error.empty(); ++i) {
        const std::string arg = argv[i];
        if (!onlyPositional && (arg == "-h" || arg == "--help")) {
            m_help = true;
            continue;
        }
        if (!onlyPositional && CliOutput::TakeCommonFlag(arg)) {
            continue;
        }
        // A lone "-" or a short form such as "-x" counts as positional, since only "--" followed
        // by a name is parsed as an option.
        if (onlyPositional || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            if (arg == "--") {
                onlyPositional = true;
            } else {
                m_positional.push_back(arg);
            }
            continue;
        }
        const std::size_t equals = arg.find('=');
        // For "--days=30" the "=" is at 6, so the name is the 4 characters from 2, "days", and the
        // value starts at 7.
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        // A flag written with "=" is not taken here and is refused as unknown, unless options
        // lists the name too.
        if (Contains(flags, name) && equals == std::string::npos) {
            m_flags.insert(name);
        } else if (!Contains(options, name)) {
            m_error = Text(CliStrings::kUnknownOption, arg);
        } else if (equals != std::string::npos) {
            m_values[name] = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            // Advancing i keeps the loop from parsing the value as an argument of its own.
            m_values[name] = argv[++i];
        } else {
            m_error = Text(CliStrings::kOptionNeedsValue, arg);
        }
    }
}

std::string CliArgs::Value(const char* option, const std::string& fallback) const {
    const auto it = m_values.find(option);
    return it != m_values.end() ? it->second : fallback;
}

int CliArgs::Check(std::size_t count, const char* command) const {
    // Help is tested before the fault, so "--help --bogus" prints the usage, while "--bogus
    // --help" stops before help is seen.
    if (m_help) {
        CliOutput::PrintAsked(CliUsage::Of(command));
        return CliOutput::kHelpShown;
    }
    if (!m_error.empty()) {
        return CliOutput::Fail(CliOutput::kUsage, Chaine::FromUtf8(m_error));
    }
    if (m_positional.size() != count) {
        return CliOutput::FailResource(CliOutput::kUsage, CliStrings::kBadArgumentCount, command);
    }
    return CliOutput::kOk;
}
