#include "outside/qeltools/QelHostedOptions.h"

#include <atomic>

#include "platform/QelSystemSettings.h"

namespace {

// -1: not set by the host; else 0 or 1.
std::atomic<int> g_hosted{-1};
std::atomic<int> g_backupSuppressed{-1};

bool Decide(const std::atomic<int>& byHost, const char* setting) {
    const int host = byHost.load();
    return host >= 0 ? host != 0 : QelSystemSettings::Flag(setting).value_or(false);
}

int Encode(std::optional<bool> value) {
    return value ? (*value ? 1 : 0) : -1;
}

}  // namespace

const QelHostedOptions& QelHostedOptions::Instance() {
    static const QelHostedOptions options;
    return options;
}

bool QelHostedOptions::IsHosted() const {
    return Decide(g_hosted, "Hosted");
}

bool QelHostedOptions::IsBackupSuppressed() const {
    return Decide(g_backupSuppressed, "SuppressBackup");
}

void QelHostedOptions::SetHosted(std::optional<bool> hosted) {
    g_hosted = Encode(hosted);
}

void QelHostedOptions::SetBackupSuppressed(std::optional<bool> suppressed) {
    g_backupSuppressed = Encode(suppressed);
}
