#pragma once
// CliArgs: the arguments of one command of the command-line tool: positional arguments, flags
// (--yes) and options with a value (--days 30 or --days=30). Only the names the command declares
// are accepted, with the flags every command takes (-h/--help and CliOutput::TakeCommonFlag's);
// anything else is an error that names the argument. "--" ends the options.

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

class CliArgs {
public:
    // Parses argv[first..argc). Flags and options are given without their leading "--".
    CliArgs(int argc, char** argv, int first, std::initializer_list<const char*> flags,
            std::initializer_list<const char*> options);

    // Empty when the arguments were well formed, else the message of the first fault.
    const std::string& Error() const { return m_error; }
    // 0 when the arguments were well formed with `count` positional ones; else the fault is
    // printed and the result is the usage status. With --help, the command's usage is printed
    // instead and the result is CliOutput::kHelpShown.
    int Check(std::size_t count, const char* command) const;

    const std::vector<std::string>& Positional() const { return m_positional; }
    bool Has(const char* flag) const { return m_flags.count(flag) != 0 || m_values.count(flag) != 0; }
    // The option's value, or fallback when it was not given.
    std::string Value(const char* option, const std::string& fallback = std::string()) const;

private:
    std::vector<std::string> m_positional;
    std::set<std::string> m_flags;
    std::map<std::string, std::string> m_values;
    std::string m_error;
    bool m_help = false;
};
