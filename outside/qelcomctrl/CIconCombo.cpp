#include "outside/qelcomctrl/CIconCombo.h"

CIconCombo::CIconCombo() = default;

int CIconCombo::AddString(const Chaine& text, const QelIcon& icon) {
    ListItem item(text);
    item.icon = icon;
    return AddItem(std::move(item));
}

int CIconCombo::AddString(const Chaine& text, UINT iconId) {
    return AddString(text, QelIcon::Resource(iconId));
}

int CIconCombo::MeasureItem() const {
    return 18;
}

void CIconCombo::DrawSelect(CDC* dc, const CRect& rect, bool selected) {
    dc->FillSolidRect(rect, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
}

void CIconCombo::DrawFocus(CDC* dc, const CRect& rect) {
    dc->DrawFocusRect(rect);
}

void CIconCombo::DrawIconAndText(CDC* dc, const CRect& rect, const QelIcon& icon, const Chaine& text,
                                 bool selected) {
    DrawSelect(dc, rect, selected);
    const int side = 16;
    const int top = rect.top + (rect.Height() - side) / 2;
    if (!icon.IsNull()) {
        dc->DrawIcon(CRect{rect.left + 2, top, rect.left + 2 + side, top + side}, icon);
    }
    const COLORREF colour = dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int mode = dc->SetBkMode(TRANSPARENT);
    const CFont* font = dc->SelectObject(GetFont());
    const CRect textRect{rect.left + side + 6, rect.top, rect.right - 2, rect.bottom};
    dc->DrawText(text, textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc->SelectObject(font);
    dc->SetBkMode(mode);
    dc->SetTextColor(colour);
}

void CIconCombo::DrawItem(DRAWITEMSTRUCT* item) {
    const ListItem* entry = Items().At(item->itemID);
    if (entry == nullptr || item->pDC == nullptr) {
        return;
    }
    DrawIconAndText(item->pDC, item->rcItem, GetItemIcon(item->itemID), entry->text,
                    (item->itemState & ODS_SELECTED) != 0);
    if ((item->itemState & ODS_FOCUS) != 0) {
        DrawFocus(item->pDC, item->rcItem);
    }
}
