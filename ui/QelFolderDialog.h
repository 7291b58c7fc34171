#pragma once
// QelFolderDialog: the dialog in which the user picks the folder to open: the explorer-style
// file dialog with a panel above it (template 28001, or 28002 with the fiscal-year choice) that
// lists the catalogue's companies in a folder combo and, on request, the chosen folder's fiscal
// years. Choosing a company moves the file part to its descriptor; browsing to a descriptor
// selects its company. OK rolls back a copy or move of the chosen folder that a crash interrupted
// (and refuses a folder that one still under way elsewhere holds), and checks, as the flags ask,
// the path's characters and the folder's password.
//
//     QelFolderDialog dlg(QelFolderDialog::kExerciceChoice, "qel", "Alpha", nullptr, this);
//     dlg.AddCompatibleApp("Beta", "Beta Gestion", "bgt");   // folders of Beta open too
//     if (dlg.DoModal() == IDOK) {
//         QelFolder folder(dlg.GetPathName());
//         const int exercice = dlg.GetExercice();              // -1: none chosen
//     }

#include "foundation/Chaine.h"
#include "foundation/PTableau.h"
#include "platform/window/CFileDialog.h"
#include "ui/CExerciceCombo.h"
#include "ui/QelFolderCombo.h"

class QelFolderDialog : public CFileDialog {
public:
    // The caller's flags; other bits are kept for GetFlags and have no effect here.
    static constexpr DWORD kExerciceChoice = 0x2;  // panel 28002; the first OK after a new path refreshes
    static constexpr DWORD kPasswordCheck = 0x4;   // the folder's password is asked on OK
    static constexpr DWORD kNoCharacterCheck = 0x8;

    static constexpr UINT kFolderPanel = 28001;
    static constexpr UINT kFolderExercicePanel = 28002;
    static constexpr int kFolderComboId = 64422;
    static constexpr int kExerciceComboId = 64426;
    // What the file dialog is asked for: open mode, hide read-only, template, path and file
    // must exist, no read-only return, explorer, long names, overwrite prompt.
    static constexpr DWORD kFileDialogFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLETEMPLATE |
                                              OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN |
                                              OFN_EXPLORER | OFN_LONGNAMES;

    // An application whose folders the dialog accepts; the extension without its dot.
    struct CompatibleApp {
        Chaine shortName;
        Chaine description;
        Chaine extension;
    };

    // An empty description becomes the running application's name for its own short name,
    // the short name otherwise.
    QelFolderDialog(DWORD flags, const char* extension, const char* shortName, const char* description,
                    CWnd* parent = nullptr);
    ~QelFolderDialog() override;

    // The initial directory (the default folders directory when it exists), the panel, the filter.
    void CommonConstruct();
    // Accepts the folders of one more application (one leading "." of the extension is dropped).
    virtual void AddCompatibleApp(const char* shortName, const char* description, const char* extension);

    DWORD GetFlags() const { return m_flags; }
    // The fiscal year chosen in the panel (-1: none). Read from the combo while the dialog is
    // shown, remembered for after it has closed.
    int GetExercice();

    const PTableau<CompatibleApp>& GetCompatibleApps() const { return m_apps; }
    // The filter handed to the file dialog, in its "|" form ("label|patterns|...||").
    Chaine GetFilterText() const;
    const Chaine& GetPatternList() const { return m_patternList; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, CWnd* from) override;
    void OnDestroy() override;
    BOOL OnFileNameOK() override;
    void OnFileNameChange() override;
    void OnFolderChange() override;

    void OnSelChangeFolderList();
    void OnSelChangeExercice();
    // Brings the folder combo and the fiscal years in line with the path of the file part.
    void OnUpdate();

    bool IsSupportedApp(const char* shortName) const;
    void AddAppFilter(const char* description, const char* extension);
    void ResetFilter();
    void FillFolderList();
    bool CheckSpaces() const;
    bool CheckPassword() const;
    // A copy or move of the chosen folder that a crash interrupted is rolled back; false, after
    // the message, when one goes on elsewhere or its journal cannot be rolled back.
    bool RecoverFolder() const;

private:
    void AppendApp(const char* shortName, const char* description, const char* extension);
    bool HasExerciceCombo() const;

    QelFolderCombo m_folderCombo;
    CExerciceCombo m_exerciceCombo;
    DWORD m_flags;
    int m_exercice = -1;
    PTableau<CompatibleApp> m_apps;
    Chaine m_filter;
    Chaine m_patternList;
    int m_synchronising = 0;
    Chaine m_initialDir;
    Chaine m_lastPath;
};
