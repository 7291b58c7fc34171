/*
 * Keeps the running command's data as JSON text and wraps it in the final document, so SetResult
 * has to come before Document.
 */
#include "apps/cli/CliReport.h"

#include "apps/cli/CliJson.h"
#include "apps/cli/CliOutput.h"

namespace CliReport {

namespace {

std::string g_result;

}  // namespace

void SetResult(const CliJson& result) {
    g_result = result.Str();
}

std::string Document(const char* command, int status) {
    CliJson doc;
    doc.BeginObject()
        .Member("command", command)
        .Member("status", status)
        .Member("status_name", CliOutput::StatusName(status))
        .Member("message", CliOutput::LastMessage().c_str());
    if (!g_result.empty()) {
        // Raw, because the text is already JSON; Document leaves the key out when no result was
        // set.
        doc.Key("result").Raw(g_result);
    }
    return doc.EndObject().Str();
}

}  // namespace CliReport
