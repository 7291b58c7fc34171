#pragma once
// QelDescriptorWrite: a folder's descriptor opened for writing for the length of one scope.
//
// The INI layer keeps writes in memory until the file is closed; Commit closes it at once so
// that the caller learns whether its writes reached the disk. Without Commit the descriptor is
// written back (or not) when the scope ends, and the outcome is lost.

#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"

class QelDescriptorWrite {
public:
    explicit QelDescriptorWrite(QelFolder& folder)
        : m_folder(folder), m_params(folder.OpenFolderParams(false)) {}
    ~QelDescriptorWrite() { m_folder.CloseFolderParams(m_params); }
    QelDescriptorWrite(const QelDescriptorWrite&) = delete;
    QelDescriptorWrite& operator=(const QelDescriptorWrite&) = delete;

    QelFolderParams* operator->() const { return m_params; }
    QelFolderParams& operator*() const { return *m_params; }

    // Writes the pending changes back; true when there were none or they reached the disk.
    bool Commit() const { return m_params->Close(); }

private:
    QelFolder& m_folder;
    QelFolderParams* m_params;
};

// Marks the folder as a demonstration folder ("Demo" = 1 in [General]) and writes the descriptor
// back; false when the mark did not reach the disk.
inline bool MarkDemoFolder(QelFolder& folder) {
    const QelDescriptorWrite params(folder);
    return params->WritePrivateProfileStringA("General", "Demo", "1") != 0 && params.Commit();
}
