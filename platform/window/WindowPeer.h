#pragma once
// What a backend renders one window with. The model (a CWnd) tells its peer what changed; the
// peer reads the model's state and updates its widget. A peer reports user actions back by
// calling the model's user operations (CWnd::UserSetText, CComboBox::UserSelect, ...).

#include "platform/window/WinTypes.h"

class CWnd;

// What changed in a model, for WindowPeer::Sync.
namespace Change {
constexpr unsigned kText = 1u << 0;
constexpr unsigned kEnabled = 1u << 1;
constexpr unsigned kVisible = 1u << 2;
constexpr unsigned kFont = 1u << 3;
constexpr unsigned kItems = 1u << 4;  // list items added, removed or changed
constexpr unsigned kSelection = 1u << 5;
constexpr unsigned kChecks = 1u << 6;
constexpr unsigned kValue = 1u << 7;  // progress range and position
constexpr unsigned kIcon = 1u << 8;
constexpr unsigned kStyle = 1u << 9;      // read-only and similar
constexpr unsigned kGeometry = 1u << 10;  // position (centring)
constexpr unsigned kRepaint = 1u << 11;   // redraw now (UpdateWindow)
constexpr unsigned kAll = ~0u;
}  // namespace Change

class WindowPeer {
public:
    explicit WindowPeer(CWnd* model) : m_model(model) {}
    virtual ~WindowPeer() = default;
    WindowPeer(const WindowPeer&) = delete;
    WindowPeer& operator=(const WindowPeer&) = delete;

    virtual void Sync(unsigned changes) = 0;
    // The backend's native widget (QWidget* in Qt), or null.
    virtual void* NativeHandle() const { return nullptr; }

    CWnd* Model() const { return m_model; }
    // A control object bound to a template control takes over the peer of the one it replaces.
    void Rebind(CWnd* model) { m_model = model; }

private:
    CWnd* m_model;
};
