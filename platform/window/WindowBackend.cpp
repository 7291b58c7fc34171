#include "platform/window/WindowBackend.h"

#include "platform/window/HeadlessBackend.h"
#include "platform/window/TerminalPrompter.h"

namespace {

WindowBackend* g_installed = nullptr;

WindowBackend& BuiltIn() {
    static TerminalPrompter terminal;
    static HeadlessBackend backend(terminal);
    return backend;
}

}  // namespace

WindowBackend& WindowBackend::Current() {
    return g_installed != nullptr ? *g_installed : BuiltIn();
}

void WindowBackend::Install(WindowBackend* backend) {
    g_installed = backend;
}
