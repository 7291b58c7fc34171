#pragma once
// CWnd: the model of a window. It holds what the window shows (id, text, enabled and visible
// state, owner, font, style, position) and exists as a window between Create (or being built
// from a dialog template) and DestroyWindow. A backend renders it through a WindowPeer.

#include <memory>
#include <vector>

#include "foundation/Chaine.h"
#include "platform/window/CFont.h"
#include "platform/window/WinTypes.h"
#include "platform/window/WindowPeer.h"

class CDialog;
struct DialogItem;

class CWnd {
public:
    // What a window is, so that a backend knows which widget to build.
    enum class Kind {
        kWindow,
        kDialog,
        kStatic,
        kEdit,
        kButton,
        kComboBox,
        kComboBoxEx,
        kListBox,
        kCheckListBox,
        kListView,
        kProgress
    };

    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    virtual Kind GetKind() const { return Kind::kWindow; }

    // --- Existence ---
    // A child control made in code (not from a template). Position in dialog units.
    bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    bool HasWindow() const { return m_created; }
    // Destroys the window and its children (OnDestroy on each), stops its timers.
    virtual void DestroyWindow();
    // Binds this object to control `id` of a dialog built from a template, in place of the
    // object that the template made for it (which is discarded). False when there is no such
    // control or this object is already a window.
    bool SubclassDlgItem(UINT id, CWnd* parent);

    // --- Identity and state ---
    int GetDlgCtrlID() const { return m_id; }
    void SetDlgCtrlID(int id) { m_id = id; }
    Chaine GetWindowText() const { return m_text; }
    void SetWindowText(const Chaine& text);
    bool IsWindowEnabled() const { return m_enabled; }
    void EnableWindow(bool enable = true);
    bool IsWindowVisible() const { return m_visible; }
    void ShowWindow(int command);  // SW_SHOW or SW_HIDE
    DWORD GetStyle() const { return m_style; }
    void ModifyStyle(DWORD remove, DWORD add);
    const CRect& GetDialogRect() const { return m_rect; }  // dialog units
    void SetDialogRect(const CRect& rect);

    CWnd* GetParent() const { return m_parent; }
    // The owner when one was set, else the parent: the window that receives notifications.
    CWnd* GetOwner() const { return m_owner != nullptr ? m_owner : m_parent; }
    void SetOwner(CWnd* owner) { m_owner = owner; }
    // The font in effect: the window's own, else its parent's, else the default GUI font. The
    // font object must outlive its use by the window, as on Windows.
    const CFont* GetFont() const;
    void SetFont(const CFont* font, bool redraw = true);

    CWnd* GetDlgItem(int id) const;
    const std::vector<CWnd*>& Children() const { return m_children; }

    // --- Painting ---
    // Suspends (false) or resumes (true) updating the widget; changes made meanwhile are shown
    // at the resume.
    void SetRedraw(bool redraw);
    bool IsRedrawSuspended() const { return !m_redraw; }
    void Invalidate(bool erase = true);
    void UpdateWindow();  // repaint now
    void CenterWindow(CWnd* alternateOwner = nullptr);
    bool IsCentred() const { return m_centred; }

    // --- Timers and notifications ---
    // Starts (or restarts) timer `id`; OnTimer(id) is called every `elapse` ms until KillTimer
    // or the window's destruction. The id, or 0 when the window does not exist.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
    bool KillTimer(UINT_PTR id);
    virtual void OnTimer(UINT_PTR id);
    // A child (or owned window) reports `code` for control `id`. True when handled.
    virtual bool OnCommand(UINT id, UINT code, CWnd* from);
    // Sends OnCommand(own id, code) to the owner window.
    void NotifyOwner(UINT code);

    // --- User actions, reported by backends and scripted users ---
    // The user edited the text: the model takes it without echoing it to the widget.
    void UserSetText(const Chaine& text);

    // --- Backend side ---
    WindowPeer* Peer() const { return m_peer.get(); }
    // A backend-specific pointer to the native widget (QWidget* in the Qt backend), or null.
    void* NativeHandle() const;

protected:
    // The window is being destroyed (before its children).
    virtual void OnDestroy() {}
    // Tells the peer; while redrawing is suspended, changes wait for the resume.
    void Changed(unsigned changes);
    // Takes the template-made object's state that is particular to this kind of control (items,
    // icon, range). The base part (id, text, style, position, font, peer) is moved by the caller.
    virtual void TakeStateFrom(CWnd& templateObject);

    // Makes this object a window: registers it with its parent and builds its peer.
    void MakeWindow(CWnd* parent);
    void AddChild(CWnd* child, bool owned);

private:
    friend class CDialog;

    void RemoveChild(CWnd* child);

    int m_id = 0;
    Chaine m_text;
    bool m_enabled = true;
    bool m_visible = false;
    bool m_created = false;
    bool m_redraw = true;
    bool m_centred = false;
    unsigned m_pending = 0;
    DWORD m_style = 0;
    CRect m_rect;
    CWnd* m_parent = nullptr;
    CWnd* m_owner = nullptr;
    const CFont* m_font = nullptr;
    std::vector<CWnd*> m_children;
    std::vector<std::unique_ptr<CWnd>> m_ownedChildren;  // made by the template, not bound
    std::vector<UINT_PTR> m_timers;
    std::unique_ptr<WindowPeer> m_peer;
};
