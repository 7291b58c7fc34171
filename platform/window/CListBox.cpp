#include "platform/window/CListBox.h"

#include "platform/window/WindowStyle.h"

int CListBox::AddItem(ListItem item) {
    const int index = m_items.Add(std::move(item), (GetStyle() & Style::kSorted) != 0);
    if (m_cursel >= index) {
        ++m_cursel;
    }
    Changed(Change::kItems | Change::kSelection);
    return index;
}

int CListBox::AddString(const Chaine& text) {
    return AddItem(ListItem{text});
}

int CListBox::InsertString(int index, const Chaine& text) {
    const int at = m_items.Insert(index, ListItem{text});
    if (at < 0) {
        return LB_ERR;
    }
    if (m_cursel >= at) {
        ++m_cursel;
    }
    Changed(Change::kItems | Change::kSelection);
    return at;
}

int CListBox::DeleteString(int index) {
    if (!m_items.Delete(index)) {
        return LB_ERR;
    }
    if (m_cursel == index) {
        m_cursel = -1;
    } else if (m_cursel > index) {
        --m_cursel;
    }
    Changed(Change::kItems | Change::kSelection);
    return m_items.Count();
}

void CListBox::ResetContent() {
    m_items.Reset();
    m_cursel = -1;
    Changed(Change::kItems | Change::kSelection);
}

void CListBox::GetText(int index, Chaine& text) const {
    const ListItem* item = m_items.At(index);
    text = item != nullptr ? item->text : Chaine();
}

Chaine CListBox::GetText(int index) const {
    Chaine text;
    GetText(index, text);
    return text;
}

int CListBox::SetCurSel(int index) {
    const int sel = m_items.Valid(index) ? index : -1;
    if (sel != m_cursel) {
        m_cursel = sel;
        Changed(Change::kSelection);
    }
    return sel < 0 ? LB_ERR : sel;
}

DWORD_PTR CListBox::GetItemData(int index) const {
    const ListItem* item = m_items.At(index);
    return item != nullptr ? item->data : static_cast<DWORD_PTR>(LB_ERR);
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    ListItem* item = m_items.At(index);
    if (item == nullptr) {
        return LB_ERR;
    }
    item->data = data;
    return 0;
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
        m_cursel = l->m_cursel;
    }
}
