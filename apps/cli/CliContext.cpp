/*
 * Finds the descriptor a folder argument stands for, and holds the checks on file access that
 * commands share. ResolveFolder prints its own error, so its caller only has to stop on false.
 * CheckNotInUse and InfosReadFailure instead return a status for the command to exit with, the
 * message already printed.
 */
#include "apps/cli/CliContext.h"

#include <sys/stat.h>

#include "apps/cli/CliOutput.h"
#include "apps/cli/CliStrings.h"
#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "platform/LastError.h"
#include "platform/QelFile.h"
#include "platform/QelPathOnDisk.h"

Chaine CliContext::DescriptorIn(const std::string& directoryArg) const {
    Chaine directory = CliOutput::FromArg(directoryArg);
    // Trailing separators are dropped, but a lone "/" is kept so that the root does not become an
    // empty path.
    while (directory.GetLength() > 1 && QelPath::IsSeparator(directory[directory.GetLength() - 1])) {
        directory = directory.Left(directory.GetLength() - 1);
    }
    Chaine descriptor;
    QelFolder::MakeIniPath(directory, extension, descriptor);
    return descriptor;
}

bool CliContext::ResolveFolder(const std::string& arg, Chaine& descriptor) const {
    const Chaine path = CliOutput::FromArg(arg);
    // An existing file is taken as the descriptor itself, whatever its extension; only a directory
    // has the name built from this application's extension.
    if (QelPath::FileExists(path)) {
        descriptor = path;
    } else if (QelPath::DirectoryExists(path)) {
        descriptor = DescriptorIn(arg);
    }
    if (!descriptor.IsEmpty() && QelPath::FileExists(descriptor)) {
        // A named pipe or a device in the descriptor's place is no folder (and is never read).
        QelFile probe;
        // Only ERROR_NOT_SUPPORTED rejects the path. An open that fails for another reason still
        // resolves, and the error is left to whoever opens the descriptor next.
        if (!probe.Open(descriptor, QelFile::GenericRead, QelFile::ShareRead | QelFile::ShareWrite,
                        QelFile::Disposition::OpenExisting) &&
            QelGetLastError() == ERROR_NOT_SUPPORTED) {
            CliOutput::FailResource(CliOutput::kFailed, CliStrings::kNotAFile, CliOutput::Shown(descriptor));
            return false;
        }
        CliOutput::NoteResource(CliStrings::kInfoDescriptor, CliOutput::Shown(descriptor));
        return true;
    }
    CliOutput::FailResource(CliOutput::kFailed, CliStrings::kNoFolder, CliOutput::Shown(path));
    return false;
}

void KeepPrivacyOf(const Chaine& path) {
    struct stat st {};
    if (::stat(CliOutput::ToArg(path).c_str(), &st) == 0) {
        // umask can only be read by setting it, hence the brief 0. With a path of mode 0750, ~mode
        // & 077 gives 027, and a current mask of 022 becomes 027; OR never clears a bit. When stat
        // fails the mask stays as it was.
        const mode_t current = ::umask(0);
        ::umask(current | (~st.st_mode & 077));
    }
}

int CheckNotInUse(const QelFolder& folder) {
    Chaine infos;
    folder.GetInfosPath(infos);
    for (const Chaine& path : {Chaine(folder.GetIniPath()), infos}) {
        if (QelFile::IsInUse(path)) {
            return CliOutput::FailResource(CliOutput::kInUse, CliStrings::kInUse, CliOutput::Shown(path));
        }
    }
    return CliOutput::kOk;
}

int InfosReadFailure(const QelFolder& folder) {
    // The engine's status is taken before the other calls on the folder, and is reported only when
    // neither file is in use.
    const int status = folder.GetLastError();
    if (const int inUse = CheckNotInUse(folder); inUse != CliOutput::kOk) {
        return inUse;
    }
    Chaine infos;
    folder.GetInfosPath(infos);
    return CliOutput::FailResource(CliOutput::kFailed, CliStrings::kCannotReadInfos, CliOutput::Shown(infos),
                                   status);
}
