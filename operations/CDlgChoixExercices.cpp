/*
 * Offers the fiscal years of one short name in a check list and gives back the numbers of the
 * ticked ones. ForEachExercice finds the years, FillList stores each number as its item's data,
 * and OnOK reads the numbers from there, so the order of the items does not matter. The folder is
 * held by plain pointer and must outlive the dialog.
 */
#include "operations/CDlgChoixExercices.h"

#include "catalogue/QelFoldersArrayEntry.h"
#include "folder/QelFolder.h"
#include "platform/window/CDataExchange.h"

CDlgChoixExercices::CDlgChoixExercices(const QelFolder* folder, const Chaine& shortName, CWnd* parent)
    : CDialog(IDD, parent), m_pFolder(folder), m_ShortName(shortName) {}

void CDlgChoixExercices::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kIdcExercices, m_ListExercices);
}

bool CDlgChoixExercices::OnInitDialog() {
    // As in MFC, the base call runs DoDataExchange, which binds the list control; FillList needs
    // it bound.
    CDialog::OnInitDialog();
    Chaine title;
    if (m_pFolder == nullptr || m_pFolder->GetRaisonSociale(title) == 0) {
        title = Chaine();
    }
    SetWindowText(title);
    FillList();
    return true;
}

void CDlgChoixExercices::ForEachExercice(const QelFolder& folder, const Chaine& shortName,
                                         const std::function<void(unsigned int, const Chaine&)>& visit) {
    const int count = folder.GetExercicesCount(shortName);
    // A counted fiscal year whose directory does not carry its plain number (Alpha.002) is never
    // found by number: the scan stops at the limit the catalogue uses instead of running on.
    int found = 0;
    // With two years counted, numbered 0 and 3, the loop tries 0 to 3 and stops before 4.
    for (int n = 0; found < count && n <= QelFoldersArray::Entry::kExerciceScanLimit; ++n) {
        Chaine name;
        if (folder.GetExerciceName(name, n) != 0) {
            visit(static_cast<unsigned int>(n), name);
            ++found;
        }
    }
}

void CDlgChoixExercices::FillList() {
    if (m_pFolder == nullptr) {
        return;
    }
    ForEachExercice(*m_pFolder, m_ShortName, [this](unsigned int n, const Chaine& name) {
        const int index = m_ListExercices.AddString(name);
        if (index != LB_ERR) {
            m_ListExercices.SetItemData(index, static_cast<DWORD_PTR>(n));
        }
    });
}

void CDlgChoixExercices::OnOK() {
    // Emptied first, so that numbers from an earlier OK do not stay.
    m_SelectedExercices.RemoveAll();
    const int count = m_ListExercices.GetCount();
    for (int i = 0; i < count; ++i) {
        if (m_ListExercices.GetCheck(i) == 1) {
            m_SelectedExercices.Add(static_cast<unsigned int>(m_ListExercices.GetItemData(i)));
        }
    }
    CDialog::OnOK();
}
