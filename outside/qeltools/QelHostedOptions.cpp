#include "outside/qeltools/QelHostedOptions.h"

#include "platform/QelSettings.h"

const QelHostedOptions& QelHostedOptions::Instance() {
    static const QelHostedOptions options;
    return options;
}

bool QelHostedOptions::IsHosted() const {
    return QelSettings::Flag("Hosted", "QEL_HOSTED", false);
}

bool QelHostedOptions::IsBackupSuppressed() const {
    return QelSettings::Flag("SuppressBackup", "QEL_SUPPRESS_BACKUP", false);
}
