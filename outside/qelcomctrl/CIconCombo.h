#pragma once
// CIconCombo: an owner-drawn combo box whose items carry an icon: the icon at the left, the text
// beside it in the control's font.

#include "platform/window/CComboBox.h"
#include "platform/window/QelIcon.h"

class CIconCombo : public CComboBox {
public:
    CIconCombo();

    // The new index (sorted when the style says so), or CB_ERR. A null icon adds no picture.
    int AddString(const Chaine& text, const QelIcon& icon);
    // An icon of the library's resources.
    int AddString(const Chaine& text, UINT iconId);
    using CComboBox::AddString;
    // Deletes every item.
    void Reset() { ResetContent(); }
    int Select(int index) { return SetCurSel(index); }
    int Delete(int index) { return DeleteString(index); }

    void DrawItem(DRAWITEMSTRUCT* item) override;
    // The height of an item in pixels (an icon of 16 pixels and a margin).
    virtual int MeasureItem() const;

    // The background of an item rectangle, highlighted when selected.
    static void DrawSelect(CDC* dc, const CRect& rect, bool selected);
    static void DrawFocus(CDC* dc, const CRect& rect);

protected:
    // Icon and text of an item in a rectangle, text in the highlight colour when selected.
    void DrawIconAndText(CDC* dc, const CRect& rect, const QelIcon& icon, const Chaine& text, bool selected);
};
