#pragma once
// CFileDialog: the explorer-style file-open dialog. Its window is built from a child template
// (OFN_ENABLETEMPLATE, resources/dialogs/<id>.dlg) whose placeholder control 1119 marks where
// the standard part goes: the folder, the file list (1120), the file-name field (1152), the
// file types and the OK (1) and Cancel buttons. The standard part works on the real disk; a
// backend shows it through a FileDialogPeer (Qt: a QFileDialog), the headless one shows nothing.
//
//     CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST | OFN_EXPLORER,
//                     nullptr, parent);
//     dlg.m_ofn.lpstrFilter = filter;          // "label\0pattern;pattern\0...\0\0"
//     dlg.m_ofn.templateId = 28001;
//     if (dlg.DoModal() == IDOK) open(dlg.GetPathName());
//
// OK in the standard part (ClickButton(IDOK)) reads the file-name field as the Windows dialog
// does: a folder moves into it; a pattern list ("*.qel;*.abc"), with or without a folder before
// it, moves into that folder and shows only the files that match; a file name is checked
// (OFN_PATHMUSTEXIST, OFN_FILEMUSTEXIST), then OnFileNameOK decides whether the dialog closes.
//
// Notifications to derived classes, as on Windows: OnFolderChange after the dialog moved into a
// folder or read it again, OnFileNameChange when an item of the file list was selected (also by
// SelectFileListItem in code). Setting the field's text notifies nobody; neither does typing.

#include <memory>
#include <vector>

#include "foundation/Chaine.h"
#include "platform/window/CDialog.h"
#include "platform/window/FileDialogPeer.h"
#include "platform/window/FileList.h"

constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_ENABLETEMPLATE = 0x40;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x8000;
constexpr DWORD OFN_EXPLORER = 0x80000;
constexpr DWORD OFN_LONGNAMES = 0x200000;

// Controls of the standard part.
constexpr int kFileDialogPlaceholder = 1119;  // stc32: where the standard part is placed
constexpr int kFileDialogList = 1120;         // lst1: the file list
constexpr int kFileDialogFileName = 1152;     // edt1: the file-name field

// The options of the dialog, as the Windows OPENFILENAME structure holds them.
struct FileDialogOptions {
    DWORD Flags = 0;
    // (label, patterns) pairs, each string ended by a zero byte, the list by an empty string.
    Chaine lpstrFilter;
    int nFilterIndex = 1;  // the chosen pair, from 1; 0 is taken as 1
    Chaine lpstrInitialDir;
    Chaine lpstrFile;  // the initial file name; after OK, the chosen path
    Chaine lpstrDefExt;
    UINT templateId = 0;  // the child template (with OFN_ENABLETEMPLATE)
};

class CFileDialog : public CDialog {
public:
    // A file type of the filter list.
    struct FileType {
        Chaine label;
        Chaine patterns;  // "*.qel;*.abc"
    };

    CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);
    ~CFileDialog() override;

    // Builds the window from m_ofn.templateId and runs it; -1 without a template.
    INT_PTR DoModal() override;
    // Only choosing an existing or new file to open is built: a save dialog differs by its flags.
    BOOL IsOpenFileDialog() const { return m_openFileDialog; }

    // While the dialog is shown: the full path of what the file-name field names (relative
    // names are taken in the current folder; an empty field gives an empty path). Once it
    // has closed: the path chosen with OK (empty after a cancel).
    Chaine GetPathName() const;
    Chaine GetFileName() const;  // the file-name part of GetPathName
    // The folder shown, with its trailing separator.
    const Chaine& GetFolderPath() const { return m_folder; }
    // The file types of m_ofn.lpstrFilter, and the patterns the list shows now.
    std::vector<FileType> GetFileTypes() const;
    int GetFileTypeIndex() const { return m_typeIndex; }  // from 0
    const std::vector<Chaine>& GetPatterns() const { return m_patterns; }

    // --- Standard controls ---
    // The text of a standard control; only the file-name field (1152) has one here.
    void SetControlText(int id, const Chaine& text);
    Chaine GetControlText(int id) const;
    // The file list (1120): items in list order, the first column being the name.
    int GetFileListCount() const { return m_list.Count(); }
    Chaine GetFileListText(int index) const;
    bool IsFileListDirectory(int index) const;
    int GetFileListSelection() const { return m_selected; }
    // Selects an item (-1: none); a file's name goes to the file-name field. Notifies
    // OnFileNameChange, as the list's selection change does on Windows. False for a bad index.
    bool SelectFileListItem(int index);

    // --- User actions, reported by backends and scripted users ---
    void UserSetFileName(const Chaine& text);  // typed into the field: no notification
    void UserSelectFileListItem(int index) { SelectFileListItem(index); }
    // A double click: a folder is entered, a file is chosen as by OK.
    void UserOpenFileListItem(int index);
    // Moved into a folder by the standard part's own means (its folder list, "up" button).
    void UserBrowse(const Chaine& folder);
    void UserSelectFileType(int index);

    FileDialogOptions m_ofn;

    void DestroyWindow() override;

protected:
    bool OnInitDialog() override;
    // As on Windows, the dialog tells of its first folder once it is set up.
    void OnInitDone() override { OnFolderChange(); }
    // OK of the standard part: see above.
    void OnOK() override;

    // The file named in the field passed the dialog's checks: non-zero keeps the dialog open,
    // 0 lets it close with that file (the default).
    virtual BOOL OnFileNameOK();
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    virtual void OnTypeChange() {}

private:
    Chaine Resolve(const Chaine& text) const;
    void Enter(const Chaine& folder);
    void ChooseFile(const Chaine& path);
    void ShowError(UINT stringId, const Chaine& path);
    void Sync(unsigned changes);

    BOOL m_openFileDialog;
    Chaine m_folder;
    Chaine m_field;
    std::vector<Chaine> m_patterns;
    int m_typeIndex = 0;
    FileList m_list;
    int m_selected = -1;
    Chaine m_chosen;
    std::unique_ptr<FileDialogPeer> m_peer;
};
