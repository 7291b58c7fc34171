#pragma once
// QelHostedOptions: how the application is hosted.
// - hosted: the application runs inside a host that checks access itself, so no folder password
//   is asked;
// - backup suppressed: the host takes care of backups, so none is proposed.
// Both grant or take away something from the user, so neither comes from the environment nor
// from the user's registry: the host application sets them in its code (SetHosted,
// SetBackupSuppressed), else the system-wide configuration decides ("Hosted", "SuppressBackup"
// in QelSystemSettings, read on every call). Both are off by default.

#include <optional>

class QelHostedOptions {
public:
    static const QelHostedOptions& Instance();

    bool IsHosted() const;
    bool IsBackupSuppressed() const;

    // What the host application decides, over the system-wide configuration; nullopt gives the
    // decision back to the configuration.
    static void SetHosted(std::optional<bool> hosted);
    static void SetBackupSuppressed(std::optional<bool> suppressed);

private:
    QelHostedOptions() = default;
};
