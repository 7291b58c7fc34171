#pragma once
// QelDescriptorRead: a folder's descriptor opened read-only for the length of one scope, handed
// back to the folder when the scope ends.

#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"
#include "outside/rizar32/QelFileFunctions.h"
#include "platform/LastError.h"

class QelDescriptorRead {
public:
    explicit QelDescriptorRead(const QelFolder& folder)
        : m_folder(folder), m_errorBefore(QelGetLastError()), m_params(folder.OpenFolderParams()) {}
    ~QelDescriptorRead() { m_folder.CloseFolderParams(m_params); }
    QelDescriptorRead(const QelDescriptorRead&) = delete;
    QelDescriptorRead& operator=(const QelDescriptorRead&) = delete;

    const QelFolderParams* operator->() const { return m_params; }
    const QelFolderParams& operator*() const { return *m_params; }

    // Whether there is no descriptor at all, as IsFileExist tells it. Asked only when the open
    // failed, so that an existing descriptor costs no look of its own; a missing one leaves the
    // thread's last error as it was before the open.
    bool Missing() const {
        if (m_params->IsOpen() || IsFileExist(m_folder.GetIniPath()) != 0) {
            return false;
        }
        QelSetLastError(m_errorBefore);
        return true;
    }

private:
    const QelFolder& m_folder;
    const unsigned m_errorBefore;
    const QelFolderParams* m_params;
};
