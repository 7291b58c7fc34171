#pragma once
// A combo box (drop-down list): items, one selection, the open state of the drop-down. Setting
// the selection in code notifies nobody; a selection by the user (UserSelect) sends
// CBN_SELCHANGE to the owner. Owner-drawn combos (Style::kOwnerDrawFixed) are painted through
// DrawItem.

#include "platform/window/CDC.h"
#include "platform/window/CWnd.h"
#include "platform/window/ItemList.h"

class CComboBox : public CWnd {
public:
    Kind GetKind() const override { return Kind::kComboBox; }

    // The new index (sorted when the style says so), or CB_ERR.
    int AddString(const Chaine& text);
    int InsertString(int index, const Chaine& text);
    int DeleteString(int index);  // the remaining count, or CB_ERR
    void ResetContent();
    int GetCount() const { return m_items.Count(); }
    void GetLBText(int index, Chaine& text) const;
    Chaine GetLBText(int index) const;
    int FindStringExact(int after, const Chaine& text) const { return m_items.FindExact(after, text); }

    int GetCurSel() const { return m_items.Selected(); }
    // -1 clears the selection. The index, or CB_ERR for -1 or an index out of range.
    int SetCurSel(int index);

    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* p) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(p)); }

    bool GetDroppedState() const { return m_dropped; }
    void ShowDropDown(bool show = true);

    // Items for the backends and for derived controls.
    const ItemList& Items() const { return m_items; }
    // The picture of an item: its own icon, or its image in the control's image list.
    virtual QelIcon GetItemIcon(int index) const;
    // The tool tip of an item (empty: none).
    Chaine GetItemTip(int index) const;
    void SetItemTip(int index, const Chaine& tip);

    // Paints one item (or the empty selection field, itemID -1). The default draws the icon
    // and the text in the control's font.
    virtual void DrawItem(DRAWITEMSTRUCT* item);

    // --- User actions ---
    void UserSelect(int index);         // selects, then CBN_SELCHANGE to the owner
    void UserSetDropped(bool dropped);  // the drop-down list opened or closed

protected:
    void TakeStateFrom(CWnd& templateObject) override;
    ItemList& MutableItems() { return m_items; }
    // Adds an item at its place and tells the peer. The new index, or CB_ERR.
    int AddItem(ListItem item);
    // Inserts an item at index (-1: the end). The new index, or CB_ERR.
    int PlaceItem(int index, ListItem item);

private:
    ItemList m_items;
    bool m_dropped = false;
};
