#include "platform/window/CComboBox.h"

#include "platform/window/WindowStyle.h"

int CComboBox::AddItem(ListItem item) {
    const int index = m_items.Add(std::move(item), (GetStyle() & Style::kSorted) != 0);
    Changed(Change::kItems | Change::kSelection);
    return index;
}

int CComboBox::PlaceItem(int index, ListItem item) {
    const int at = m_items.Insert(index, std::move(item));
    if (at >= 0) {
        Changed(Change::kItems | Change::kSelection);
    }
    return at < 0 ? CB_ERR : at;
}

int CComboBox::AddString(const Chaine& text) {
    return AddItem(ListItem(text));
}

int CComboBox::InsertString(int index, const Chaine& text) {
    return PlaceItem(index, ListItem(text));
}

int CComboBox::DeleteString(int index) {
    if (!m_items.Delete(index)) {
        return CB_ERR;
    }
    Changed(Change::kItems | Change::kSelection);
    return m_items.Count();
}

void CComboBox::ResetContent() {
    m_items.Reset();
    Changed(Change::kItems | Change::kSelection);
}

void CComboBox::GetLBText(int index, Chaine& text) const {
    text = m_items.TextAt(index);
}

Chaine CComboBox::GetLBText(int index) const {
    return m_items.TextAt(index);
}

int CComboBox::SetCurSel(int index) {
    if (m_items.Select(index)) {
        Changed(Change::kSelection);
    }
    return m_items.Selected() < 0 ? CB_ERR : m_items.Selected();
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    return m_items.DataAt(index, static_cast<DWORD_PTR>(CB_ERR));
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return m_items.SetData(index, data) ? 0 : CB_ERR;
}

Chaine CComboBox::GetItemTip(int index) const {
    return m_items.TipAt(index);
}

void CComboBox::SetItemTip(int index, const Chaine& tip) {
    if (ListItem* item = m_items.At(index)) {
        item->tip = tip;
        Changed(Change::kItems);
    }
}

QelIcon CComboBox::GetItemIcon(int index) const {
    const ListItem* item = m_items.At(index);
    return item != nullptr ? item->icon : QelIcon();
}

void CComboBox::ShowDropDown(bool show) {
    if (m_dropped != show) {
        m_dropped = show;
        Changed(Change::kSelection);
    }
}

void CComboBox::DrawItem(DRAWITEMSTRUCT* item) {
    const ListItem* entry = m_items.At(item->itemID);
    if (entry == nullptr || item->pDC == nullptr) {
        return;
    }
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    CDC& dc = *item->pDC;
    dc.FillSolidRect(item->rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const COLORREF colour = dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int mode = dc.SetBkMode(TRANSPARENT);
    const CFont* font = dc.SelectObject(GetFont());
    CRect text = item->rcItem;
    text.left += 2;
    dc.DrawText(entry->text, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc.SelectObject(font);
    dc.SetBkMode(mode);
    dc.SetTextColor(colour);
}

void CComboBox::UserSelect(int index) {
    SetCurSel(index);
    NotifyOwner(CBN_SELCHANGE);
}

void CComboBox::UserSetDropped(bool dropped) {
    if (m_dropped == dropped) {
        return;
    }
    m_dropped = dropped;
    NotifyOwner(dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
}

void CComboBox::TakeStateFrom(CWnd& templateObject) {
    if (auto* c = dynamic_cast<CComboBox*>(&templateObject)) {
        m_items = c->m_items;
        m_dropped = c->m_dropped;
    }
}
