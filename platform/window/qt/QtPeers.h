#pragma once
// The Qt widgets of the window models. Each peer builds its widget when the model becomes a
// window, mirrors the model on Sync, and hands the user's actions back to the model.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/window/CWnd.h"
#include "platform/window/WindowPeer.h"

class QPushButton;

class QtPeer : public WindowPeer {
public:
    ~QtPeer() override;

    void Sync(unsigned changes) override;
    void* NativeHandle() const override { return m_widget.data(); }
    QWidget* Widget() const { return m_widget.data(); }

    // Builds the peer and widget of a model of any kind.
    static std::unique_ptr<WindowPeer> Make(CWnd& model);
    // The pixels of one horizontal and one vertical dialog unit of a window's dialog, times 4
    // and 8 (the average character width and height of its font).
    static QSize BaseUnits(const CWnd& window);
    // Return in a dialog, as on Windows: the focused push button, else the dialog's default
    // button (the one marked with MarkDefault). False when there is neither.
    static bool PressReturn(QWidget* dialog);
    static void MarkDefault(QPushButton* button);
    // Gives each label of a dialog with a mnemonic the next control that takes the focus, as
    // on Windows: Alt and the letter move the focus there.
    static void LeadMnemonics(QWidget* dialog);
    // Centres a dialog over its owner's window (the screen without one), inside the screen.
    static void PlaceOverOwner(QWidget* dialog);
    // A dialog window the user may enlarge, no smaller than `minimum`.
    static void MakeResizable(QWidget* window, const QSize& minimum);

protected:
    QtPeer(CWnd* model, QWidget* widget);
    // What is particular to the kind of widget.
    virtual void SyncKind(unsigned changes) = 0;
    // The size in pixels of the model's dialog rectangle (some widgets keep their own height).
    virtual QSize PixelSize(const QRect& mapped) const { return mapped.size(); }
    bool Syncing() const { return m_syncing; }

private:
    void SyncGeometry();

    QPointer<QWidget> m_widget;
    bool m_syncing = false;
};
