#include "platform/window/CComboBox.h"

#include "platform/window/WindowStyle.h"

int CComboBox::AddItem(ListItem item) {
    const int index = m_items.Add(std::move(item), (GetStyle() & Style::kSorted) != 0);
    if (m_cursel >= index) {
        ++m_cursel;
    }
    Changed(Change::kItems | Change::kSelection);
    return index;
}

int CComboBox::PlaceItem(int index, ListItem item) {
    const int at = m_items.Insert(index, std::move(item));
    if (at < 0) {
        return CB_ERR;
    }
    if (m_cursel >= at) {
        ++m_cursel;
    }
    Changed(Change::kItems | Change::kSelection);
    return at;
}

int CComboBox::AddString(const Chaine& text) {
    return AddItem(ListItem{text});
}

int CComboBox::InsertString(int index, const Chaine& text) {
    return PlaceItem(index, ListItem{text});
}

int CComboBox::DeleteString(int index) {
    if (!m_items.Delete(index)) {
        return CB_ERR;
    }
    if (m_cursel == index) {
        m_cursel = -1;
    } else if (m_cursel > index) {
        --m_cursel;
    }
    Changed(Change::kItems | Change::kSelection);
    return m_items.Count();
}

void CComboBox::ResetContent() {
    m_items.Reset();
    m_cursel = -1;
    Changed(Change::kItems | Change::kSelection);
}

void CComboBox::GetLBText(int index, Chaine& text) const {
    const ListItem* item = m_items.At(index);
    text = item != nullptr ? item->text : Chaine();
}

Chaine CComboBox::GetLBText(int index) const {
    Chaine text;
    GetLBText(index, text);
    return text;
}

int CComboBox::SetCurSel(int index) {
    const int sel = m_items.Valid(index) ? index : -1;
    if (sel != m_cursel) {
        m_cursel = sel;
        Changed(Change::kSelection);
    }
    return sel < 0 ? CB_ERR : sel;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    const ListItem* item = m_items.At(index);
    return item != nullptr ? item->data : static_cast<DWORD_PTR>(CB_ERR);
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    ListItem* item = m_items.At(index);
    if (item == nullptr) {
        return CB_ERR;
    }
    item->data = data;
    return 0;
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
        m_cursel = c->m_cursel;
        m_dropped = c->m_dropped;
    }
}
