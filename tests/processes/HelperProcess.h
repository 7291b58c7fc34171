#pragma once
// A second program run beside a test (fork and exec, which ThreadSanitizer supports where a bare
// fork of a threaded process is not), talking through its standard input and output.

#include <string>
#include <vector>

class HelperProcess {
public:
    // Starts `program` with `args` (without the program name).
    HelperProcess(const std::string& program, const std::vector<std::string>& args);
    ~HelperProcess();  // closes its input and waits for it
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // The next line of its output, without the line end; empty at the end of the output.
    std::string ReadLine();
    // Everything it writes until it ends.
    std::string ReadAll();
    // Writes a line to its input.
    void Send(const std::string& line);
    // Ends its input (a helper that holds something lets go of it then).
    void CloseInput();
    // Its exit status, -1 when it did not exit normally.
    int Wait();

private:
    // Appends what comes next of its output to the buffer; false at the end of the output.
    bool ReadMore();

    int m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_status = -2;
    std::string m_buffer;
};

// The test helper program (tests/processes/ProcHelper.cpp) and the command-line tool.
std::string HelperProgram();
std::string ToolProgram();
