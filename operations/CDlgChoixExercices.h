#pragma once
// CDlgChoixExercices: the modal dialog (template 28055) in which the user ticks the fiscal years of
// a folder that are to be deleted. The title is the folder's company name; the check list holds
// one item per fiscal year of the short name, sorted by display name, with the fiscal-year number
// as item data. After IDOK the caller reads m_SelectedExercices: the ticked numbers in list order
// (empty when nothing was ticked, and after a cancel).
//
//     CDlgChoixExercices dlg(&folder, "Alpha", nullptr);
//     if (dlg.DoModal() == IDOK && !dlg.m_SelectedExercices.IsEmpty()) { ... }

#include <functional>

#include "foundation/Chaine.h"
#include "foundation/PTableau.h"
#include "platform/window/CCheckListBox.h"
#include "platform/window/CDialog.h"

class QelFolder;

class CDlgChoixExercices : public CDialog {
public:
    enum { IDD = 28055 };
    static constexpr int kIdcExercices = 54082;

    CDlgChoixExercices(const QelFolder* folder, const Chaine& shortName, CWnd* parent = nullptr);

    // Each fiscal year of the short name that the list offers, by number, with its display
    // name: looked for among the numbers 0 to 999 until as many were found as the folder counts.
    static void ForEachExercice(const QelFolder& folder, const Chaine& shortName,
                                const std::function<void(unsigned int, const Chaine&)>& visit);

    // The fiscal-year numbers ticked when OK was pressed, in list order.
    PTableau<unsigned int> m_SelectedExercices;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // Title = company name (empty when the company record cannot be read), then FillList.
    bool OnInitDialog() override;
    // Collects the ticked items (the indeterminate state does not count), then ends with IDOK.
    void OnOK() override;

    // One item per fiscal year of ForEachExercice.
    void FillList();

    CCheckListBox m_ListExercices;
    const QelFolder* m_pFolder;
    Chaine m_ShortName;
};
