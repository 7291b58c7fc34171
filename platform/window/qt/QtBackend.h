#pragma once
// The Qt 6 Widgets backend: every window model gets a real widget built from its template and
// kept in sync both ways; modal runs are QDialog::exec, timers QTimer, message boxes
// QMessageBox. A QApplication must exist before Install.
//
//   QApplication app(argc, argv);
//   QtBackend backend;
//   WindowBackend::Install(&backend);

#include <map>
#include <memory>
#include <utility>

#include "platform/window/WindowBackend.h"

class CDialog;
class QTimer;
class QTranslator;
class QWidget;

class QtBackend : public WindowBackend {
public:
    QtBackend();
    ~QtBackend() override;

    std::unique_ptr<WindowPeer> CreatePeer(CWnd& window) override;
    std::unique_ptr<FileDialogPeer> CreateFileDialogPeer(CFileDialog& dialog) override;
    void RunModal(CDialog& dialog) override;
    void EndModal(CDialog& dialog) override;
    // Processes pending events. While one dialog is being pumped it is application-modal: input
    // to the application's other windows is held back, and their timers wait.
    void Pump(CDialog& dialog) override;
    int MessageBox(const Chaine& text, const Chaine& caption, UINT type, CWnd* owner) override;
    void Beep(UINT type) override;
    void StartTimer(CWnd& window, UINT_PTR id, UINT elapse) override;
    void StopTimer(CWnd& window, UINT_PTR id) override;
    CSize DialogBaseUnits(const Chaine& face, int points) const override;

    // The widget of a window, or null.
    static QWidget* Widget(const CWnd& window);
    // Renders a window (shown or not) into a PNG file. False when it cannot be written.
    static bool SaveScreenshot(const CWnd& window, const char* pngPath);

private:
    // Qt's own texts (the file part's tool tips, its places, context menus) in the resource
    // language, loaded again when that language changes.
    void FollowLanguage();
    // True for a timer of a window that may run now (not held back by a pump of another dialog).
    bool MayRun(const CWnd& window) const;

    std::map<std::pair<CWnd*, UINT_PTR>, QTimer*> m_timers;
    const CDialog* m_pumping = nullptr;
    std::unique_ptr<QTranslator> m_qtTexts;
    int m_qtLanguage = 0;
};
