#pragma once
// A single-selection list box. Setting the selection in code notifies nobody; a selection by the
// user (UserSelect) sends LBN_SELCHANGE to the owner when the style has Style::kNotify.

#include "platform/window/CWnd.h"
#include "platform/window/ItemList.h"

class CListBox : public CWnd {
public:
    Kind GetKind() const override { return Kind::kListBox; }

    // The new index (sorted when the style says so), or LB_ERR.
    int AddString(const Chaine& text);
    int InsertString(int index, const Chaine& text);
    int DeleteString(int index);  // the remaining count, or LB_ERR
    void ResetContent();
    int GetCount() const { return m_items.Count(); }
    void GetText(int index, Chaine& text) const;
    Chaine GetText(int index) const;
    int FindStringExact(int after, const Chaine& text) const { return m_items.FindExact(after, text); }

    int GetCurSel() const { return m_items.Selected(); }
    int SetCurSel(int index);  // -1 clears; the index or LB_ERR

    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* p) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(p)); }

    const ItemList& Items() const { return m_items; }
    // The picture of an item (none in a plain list box).
    virtual QelIcon GetItemIcon(int index) const;
    // The tool tip of an item (empty: none).
    Chaine GetItemTip(int index) const;
    void SetItemTip(int index, const Chaine& tip);

    // --- User actions ---
    void UserSelect(int index);

protected:
    void TakeStateFrom(CWnd& templateObject) override;
    // Adds an item at its place and tells the peer. The new index, or LB_ERR.
    int AddItem(ListItem item);
    ItemList& MutableItems() { return m_items; }

private:
    ItemList m_items;
};
