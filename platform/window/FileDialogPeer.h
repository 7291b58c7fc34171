#pragma once
// What a backend renders the standard part of a file dialog with (the folder, the file-name
// field, the file list and the file types), beside the dialog's own peer. The dialog model
// (CFileDialog) tells it what changed; the peer reports the user's actions back through the
// model's User... operations.

class CFileDialog;

// What changed in the standard part, for FileDialogPeer::Sync.
namespace FileDialogChange {
constexpr unsigned kFolder = 1u << 0;     // the folder or the patterns: the list was read again
constexpr unsigned kFileName = 1u << 1;   // the text of the file-name field
constexpr unsigned kSelection = 1u << 2;  // the selected item of the file list
constexpr unsigned kFilters = 1u << 3;    // the file types or the chosen one
constexpr unsigned kAll = ~0u;
}  // namespace FileDialogChange

class FileDialogPeer {
public:
    explicit FileDialogPeer(CFileDialog& model) : m_model(&model) {}
    virtual ~FileDialogPeer() = default;
    FileDialogPeer(const FileDialogPeer&) = delete;
    FileDialogPeer& operator=(const FileDialogPeer&) = delete;

    virtual void Sync(unsigned changes) = 0;

    CFileDialog& Model() const { return *m_model; }

private:
    CFileDialog* m_model;
};
