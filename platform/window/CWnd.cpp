#include "platform/window/CWnd.h"

#include <algorithm>

#include "platform/window/WindowBackend.h"
#include "platform/window/WindowStyle.h"

CWnd::CWnd() = default;

CWnd::~CWnd() {
    for (UINT_PTR id : m_timers) {
        WindowBackend::Current().StopTimer(*this, id);
    }
    m_timers.clear();
    for (CWnd* child : m_children) {
        child->m_parent = nullptr;
    }
    m_children.clear();
    m_ownedChildren.clear();
    if (m_parent != nullptr) {
        m_parent->RemoveChild(this);
    }
    m_peer.reset();
}

bool CWnd::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (m_created) {
        return false;
    }
    m_style = style;
    m_rect = rect;
    m_id = static_cast<int>(id);
    m_visible = (style & Style::kVisible) != 0 || parent != nullptr;
    m_enabled = (style & Style::kDisabled) == 0;
    MakeWindow(parent);
    return true;
}

void CWnd::MakeWindow(CWnd* parent) {
    m_parent = parent;
    if (parent != nullptr) {
        parent->AddChild(this, false);
    }
    m_created = true;
    m_peer = WindowBackend::Current().CreatePeer(*this);
    if (m_peer) {
        m_peer->Sync(Change::kAll);
    }
}

void CWnd::AddChild(CWnd* child, bool owned) {
    m_children.push_back(child);
    if (owned) {
        m_ownedChildren.emplace_back(child);
    }
}

void CWnd::RemoveChild(CWnd* child) {
    std::erase(m_children, child);
}

void CWnd::DestroyWindow() {
    if (!m_created) {
        return;
    }
    OnDestroy();
    const std::vector<CWnd*> children = m_children;
    for (CWnd* child : children) {
        child->DestroyWindow();
    }
    for (CWnd* child : m_children) {
        child->m_parent = nullptr;
    }
    m_children.clear();
    m_ownedChildren.clear();
    for (UINT_PTR id : m_timers) {
        WindowBackend::Current().StopTimer(*this, id);
    }
    m_timers.clear();
    m_peer.reset();
    m_created = false;
    m_pending = 0;
    m_redraw = true;
    if (m_parent != nullptr) {
        m_parent->RemoveChild(this);
        m_parent = nullptr;
    }
}

bool CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (m_created || parent == nullptr) {
        return false;
    }
    auto owned =
        std::find_if(parent->m_ownedChildren.begin(), parent->m_ownedChildren.end(),
                     [id](const std::unique_ptr<CWnd>& c) { return c->m_id == static_cast<int>(id); });
    if (owned == parent->m_ownedChildren.end()) {
        return false;
    }
    std::unique_ptr<CWnd> old = std::move(*owned);
    parent->m_ownedChildren.erase(owned);
    std::replace(parent->m_children.begin(), parent->m_children.end(), old.get(), this);

    m_id = old->m_id;
    m_text = old->m_text;
    m_enabled = old->m_enabled;
    m_visible = old->m_visible;
    m_style = old->m_style;
    m_rect = old->m_rect;
    m_font = old->m_font;
    m_owner = old->m_owner;
    m_parent = parent;
    m_created = true;
    TakeStateFrom(*old);
    const bool sameWidget = old->GetKind() == GetKind() || GetKind() == Kind::kWindow;
    if (sameWidget) {
        m_peer = std::move(old->m_peer);
        if (m_peer) {
            m_peer->Rebind(this);
        }
    }
    old->m_parent = nullptr;
    old->m_created = false;
    old.reset();  // a widget of another kind goes with it
    if (!sameWidget) {
        m_peer = WindowBackend::Current().CreatePeer(*this);
    }
    Changed(Change::kAll);
    return true;
}

void CWnd::TakeStateFrom(CWnd&) {}

void CWnd::SetWindowText(const Chaine& text) {
    if (m_text == text) {
        return;
    }
    m_text = text;
    Changed(Change::kText);
}

void CWnd::UserSetText(const Chaine& text) {
    if (m_text == text) {
        return;
    }
    m_text = text;
    if (GetKind() == Kind::kEdit) {
        NotifyOwner(EN_CHANGE);
    }
}

void CWnd::EnableWindow(bool enable) {
    if (m_enabled == enable) {
        return;
    }
    m_enabled = enable;
    Changed(Change::kEnabled);
}

void CWnd::ShowWindow(int command) {
    const bool visible = command != SW_HIDE;
    if (m_visible == visible) {
        return;
    }
    m_visible = visible;
    Changed(Change::kVisible);
}

void CWnd::ModifyStyle(DWORD remove, DWORD add) {
    m_style = (m_style & ~remove) | add;
    Changed(Change::kStyle);
}

void CWnd::SetDialogRect(const CRect& rect) {
    m_rect = rect;
    Changed(Change::kGeometry);
}

const CFont* CWnd::GetFont() const {
    if (m_font != nullptr) {
        return m_font;
    }
    if (m_parent != nullptr) {
        return m_parent->GetFont();
    }
    return CFont::DefaultGui();
}

void CWnd::SetFont(const CFont* font, bool redraw) {
    m_font = font;
    Changed(Change::kFont | (redraw ? Change::kRepaint : 0u));
}

CWnd* CWnd::GetDlgItem(int id) const {
    auto it =
        std::find_if(m_children.begin(), m_children.end(), [id](const CWnd* c) { return c->m_id == id; });
    return it == m_children.end() ? nullptr : *it;
}

void CWnd::SetRedraw(bool redraw) {
    m_redraw = redraw;
    if (redraw && m_pending != 0) {
        const unsigned pending = m_pending;
        m_pending = 0;
        Changed(pending);
    }
}

void CWnd::Invalidate(bool) {
    Changed(Change::kRepaint);
}

void CWnd::UpdateWindow() {
    Changed(Change::kRepaint);
}

void CWnd::CenterWindow(CWnd*) {
    m_centred = true;
    Changed(Change::kGeometry);
}

void CWnd::Changed(unsigned changes) {
    if (!m_peer) {
        return;
    }
    if (!m_redraw) {
        m_pending |= changes;
        return;
    }
    changes |= m_pending;
    m_pending = 0;
    m_peer->Sync(changes);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse) {
    if (!m_created || id == 0) {
        return 0;
    }
    if (std::find(m_timers.begin(), m_timers.end(), id) == m_timers.end()) {
        m_timers.push_back(id);
    }
    WindowBackend::Current().StartTimer(*this, id, elapse);
    return id;
}

bool CWnd::KillTimer(UINT_PTR id) {
    auto it = std::find(m_timers.begin(), m_timers.end(), id);
    if (it == m_timers.end()) {
        return false;
    }
    m_timers.erase(it);
    WindowBackend::Current().StopTimer(*this, id);
    return true;
}

void CWnd::OnTimer(UINT_PTR) {}

bool CWnd::OnCommand(UINT, UINT, CWnd*) {
    return false;
}

void CWnd::NotifyOwner(UINT code) {
    if (CWnd* owner = GetOwner()) {
        owner->OnCommand(static_cast<UINT>(m_id), code, this);
    }
}

void* CWnd::NativeHandle() const {
    return m_peer ? m_peer->NativeHandle() : nullptr;
}
