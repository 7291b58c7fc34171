#include "platform/window/CListBox.h"

#include "platform/window/WindowStyle.h"

int CListBox::AddItem(ListItem item) {
    const int index = m_items.Add(std::move(item), (GetStyle() & Style::kSorted) != 0);
    Changed(Change::kItems | Change::kSelection);
    return index;
}

int CListBox::AddString(const Chaine& text) {
    return AddItem(ListItem(text));
}

int CListBox::InsertString(int index, const Chaine& text) {
    const int at = m_items.Insert(index, ListItem(text));
    if (at >= 0) {
        Changed(Change::kItems | Change::kSelection);
    }
    return at < 0 ? LB_ERR : at;
}

int CListBox::DeleteString(int index) {
    if (!m_items.Delete(index)) {
        return LB_ERR;
    }
    Changed(Change::kItems | Change::kSelection);
    return m_items.Count();
}

void CListBox::ResetContent() {
    m_items.Reset();
    Changed(Change::kItems | Change::kSelection);
}

void CListBox::GetText(int index, Chaine& text) const {
    text = m_items.TextAt(index);
}

Chaine CListBox::GetText(int index) const {
    return m_items.TextAt(index);
}

int CListBox::SetCurSel(int index) {
    if (m_items.Select(index)) {
        Changed(Change::kSelection);
    }
    return m_items.Selected() < 0 ? LB_ERR : m_items.Selected();
}

DWORD_PTR CListBox::GetItemData(int index) const {
    return m_items.DataAt(index, static_cast<DWORD_PTR>(LB_ERR));
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    return m_items.SetData(index, data) ? 0 : LB_ERR;
}

Chaine CListBox::GetItemTip(int index) const {
    return m_items.TipAt(index);
}

void CListBox::SetItemTip(int index, const Chaine& tip) {
    if (ListItem* item = m_items.At(index)) {
        item->tip = tip;
        Changed(Change::kItems);
    }
}

QelIcon CListBox::GetItemIcon(int index) const {
    const ListItem* item = m_items.At(index);
    return item != nullptr ? item->icon : QelIcon();
}

void CListBox::UserSelect(int index) {
    SetCurSel(index);
    if ((GetStyle() & Style::kNotify) != 0) {
        NotifyOwner(LBN_SELCHANGE);
    }
}

void CListBox::TakeStateFrom(CWnd& templateObject) {
    if (auto* l = dynamic_cast<CListBox*>(&templateObject)) {
        m_items = l->m_items;
    }
}
