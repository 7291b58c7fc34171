#pragma once
// CliReport: the document that --json puts on standard output when a command ends, so that
// scripts never parse the localized lines:
//
//     {"command": "info", "status": 0, "status_name": "ok", "message": "...", "result": {...}}
//
// "result" is there for the commands that report data (info, list, need-backup); the schema of
// each is in docs/qelfolder.md.

#include <string>

class CliJson;

namespace CliReport {

// The data of the running command (a JSON object).
void SetResult(const CliJson& result);
// The whole document of a command that ended with `status`.
std::string Document(const char* command, int status);

}  // namespace CliReport
