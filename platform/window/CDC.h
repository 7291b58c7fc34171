#pragma once
// A drawing surface for owner-drawn items. The Qt backend draws on a painter; the headless
// backend records the calls (RecordingDC) so that tests can check what an item shows.

#include "foundation/Chaine.h"
#include "platform/window/CFont.h"
#include "platform/window/QelIcon.h"
#include "platform/window/WinTypes.h"

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// DrawText formats.
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// The system colour of an index (COLOR_WINDOW, COLOR_3DDKSHADOW, ...): the Windows defaults.
COLORREF GetSysColor(int index);

class CDC {
public:
    virtual ~CDC() = default;

    virtual int SetBkMode(int mode) = 0;                       // the previous mode
    virtual COLORREF SetTextColor(COLORREF colour) = 0;        // the previous colour
    virtual COLORREF SetBkColor(COLORREF colour) = 0;          // the previous colour
    virtual const CFont* SelectObject(const CFont* font) = 0;  // the previous font
    virtual void FillSolidRect(const CRect& rect, COLORREF colour) = 0;
    virtual void DrawFocusRect(const CRect& rect) = 0;
    virtual void DrawIcon(const CRect& rect, const QelIcon& icon) = 0;  // scaled into rect
    virtual void DrawText(const Chaine& text, const CRect& rect, UINT format) = 0;
};

// Draw-item actions and states.
constexpr UINT ODA_DRAWENTIRE = 0x1;
constexpr UINT ODA_SELECT = 0x2;
constexpr UINT ODA_FOCUS = 0x4;
constexpr UINT ODS_SELECTED = 0x1;
constexpr UINT ODS_DISABLED = 0x4;
constexpr UINT ODS_FOCUS = 0x10;
constexpr UINT ODS_COMBOBOXEDIT = 0x1000;  // the selection field of a combo box

// One request to draw an item of an owner-drawn control.
struct DRAWITEMSTRUCT {
    UINT CtlID = 0;
    int itemID = -1;  // -1: no item (an empty selection field)
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    CDC* pDC = nullptr;
    CRect rcItem;
    DWORD_PTR itemData = 0;
};
