#pragma once
// DemoMainDlg: the main window of the demonstration application (template 30100). The
// catalogue's folders show in a folder combo, a folder list and a folder check list, all three
// following the catalogue live; buttons run the library's operations on the folder chosen in
// the list (or the combo): the open-folder dialog without and with the fiscal-year choice and
// password check, copy and move with their progress window, deletion, backup of the ticked
// folders, and the reset of a folder's option scenario. A status box tells the last outcome.
// Escape asks before quitting, the Quit button does not.

#include "foundation/Chaine.h"
#include "platform/window/CDialog.h"
#include "platform/window/CStatic.h"
#include "ui/QelFolderCheckListBox.h"
#include "ui/QelFolderCombo.h"
#include "ui/QelFolderListBox.h"

class DemoMainDlg : public CDialog {
public:
    enum { IDD = 30100 };
    enum {
        kFolderCombo = 30101,
        kFolderList = 30102,
        kFolderChecks = 30103,
        kStatus = 30110,
        kOpen = 30120,
        kOpenWithExercice = 30121,
        kCopy = 30122,
        kMove = 30123,
        kDelete = 30124,
        kBackup = 30125,
        kResetScenario = 30126,
        kQuit = 30127,
    };

    // `welcome`: the first text of the status box (empty: the usual hint).
    explicit DemoMainDlg(const Chaine& welcome = Chaine(), CWnd* parent = nullptr);
    ~DemoMainDlg() override;

    bool OnCommand(UINT id, UINT code, CWnd* from) override;

    // The descriptor of the folder the operations act on; empty when none is chosen.
    Chaine SelectedPath() const;
    Chaine StatusText() const { return m_status.GetWindowText(); }

    const QelFolderCombo& FolderCombo() const { return m_combo; }
    const QelFolderListBox& FolderList() const { return m_list; }
    const QelFolderCheckListBox& FolderChecks() const { return m_checks; }

    // The operations behind the buttons.
    void Open(bool withExercice);
    void CopyOrMove(bool move);
    void Delete();
    void Backup();
    void ResetScenario();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // Escape and the close box ask before the window goes (Quit does not).
    void OnCancel() override;
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    // The chosen folder, or a message asking for one; false when there is none.
    bool Chosen(Chaine& path);
    void SetStatus(const Chaine& text);
    // parent/name, or parent/name-2, -3 ...: the first that does not exist.
    static Chaine FreeDirectory(const Chaine& parent, const Chaine& name);

    QelFolderCombo m_combo;
    QelFolderListBox m_list;
    QelFolderCheckListBox m_checks;
    CStatic m_status;
    Chaine m_welcome;
};
