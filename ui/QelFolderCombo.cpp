#include "ui/QelFolderCombo.h"

namespace {
constexpr unsigned kNoFolderText = 64384;
constexpr unsigned kSelectFolderText = 64386;
}  // namespace

QelFolderCombo::QelFolderCombo() = default;

QelFolderCombo::~QelFolderCombo() = default;

Chaine QelFolderCombo::GetNoItemText() const {
    return Chaine::Load(GetCount() == 0 ? kNoFolderText : kSelectFolderText);
}

void QelFolderCombo::DrawItem(DRAWITEMSTRUCT* item) {
    if (HasBoldFont() && (item->itemID != -1 || (item->itemAction & ODA_FOCUS) != 0)) {
        CIconCombo::DrawItem(item);
        return;
    }
    if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0 || item->pDC == nullptr) {
        return;
    }
    DrawSelect(item->pDC, item->rcItem, false);
    if ((item->itemState & ODS_FOCUS) != 0) {
        DrawFocus(item->pDC, item->rcItem);
    }
    DrawGrayText(item->pDC, item->rcItem, GetNoItemText());
}

void QelFolderCombo::DrawGrayText(CDC* dc, const CRect& rect, const Chaine& text) {
    LOGFONT spec = GetFont()->Spec();
    spec.weight = FW_NORMAL;
    spec.italic = true;
    CFont font;
    font.CreateFontIndirect(spec);

    const int mode = dc->SetBkMode(TRANSPARENT);
    const COLORREF colour = dc->SetTextColor(GetSysColor(COLOR_3DDKSHADOW));
    const CFont* previous = dc->SelectObject(&font);
    dc->DrawText(text, rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    dc->SelectObject(previous);
    dc->SetTextColor(colour);
    dc->SetBkMode(mode);
}
