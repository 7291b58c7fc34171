#pragma once
// QelDescriptorRead: a folder's descriptor opened read-only for the length of one scope, handed
// back to the folder when the scope ends.

#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"

class QelDescriptorRead {
public:
    explicit QelDescriptorRead(const QelFolder& folder)
        : m_folder(folder), m_params(folder.OpenFolderParams()) {}
    ~QelDescriptorRead() { m_folder.CloseFolderParams(m_params); }
    QelDescriptorRead(const QelDescriptorRead&) = delete;
    QelDescriptorRead& operator=(const QelDescriptorRead&) = delete;

    const QelFolderParams* operator->() const { return m_params; }
    const QelFolderParams& operator*() const { return *m_params; }

private:
    const QelFolder& m_folder;
    const QelFolderParams* m_params;
};
