#pragma once
// QelHostedOptions: how the application is hosted, from the settings (read on every call, so a
// change takes effect at once):
// - "Hosted" (QEL_HOSTED): the application runs inside a host that checks access itself, so no
//   folder password is asked;
// - "SuppressBackup" (QEL_SUPPRESS_BACKUP): the host takes care of backups, so none is proposed.
// Both are off by default.

class QelHostedOptions {
public:
    static const QelHostedOptions& Instance();

    bool IsHosted() const;
    bool IsBackupSuppressed() const;

private:
    QelHostedOptions() = default;
};
