#include "platform/window/qt/QtBackend.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "platform/window/CDialog.h"
#include "platform/window/qt/QtFileDialogPeer.h"
#include "platform/window/qt/QtPeers.h"
#include "platform/window/qt/QtText.h"

QtBackend::QtBackend() = default;

QtBackend::~QtBackend() {
    for (auto& [key, timer] : m_timers) {
        delete timer;
    }
}

std::unique_ptr<WindowPeer> QtBackend::CreatePeer(CWnd& window) {
    return QtPeer::Make(window);
}

std::unique_ptr<FileDialogPeer> QtBackend::CreateFileDialogPeer(CFileDialog& dialog) {
    return QtFileDialogPeer::Make(dialog);
}

QWidget* QtBackend::Widget(const CWnd& window) {
    return static_cast<QWidget*>(window.NativeHandle());
}

void QtBackend::RunModal(CDialog& dialog) {
    auto* widget = qobject_cast<QDialog*>(Widget(dialog));
    if (widget == nullptr || dialog.IsEnded()) {
        return;
    }
    // exec makes the dialog modal only when it shows it.
    widget->hide();
    widget->exec();
    if (!dialog.IsEnded()) {
        dialog.EndDialog(IDCANCEL);
    }
}

void QtBackend::EndModal(CDialog& dialog) {
    if (auto* widget = qobject_cast<QDialog*>(Widget(dialog))) {
        widget->done(dialog.GetResult());
    }
}

void QtBackend::Pump(CDialog& dialog) {
    QWidget* widget = Widget(dialog);
    if (widget == nullptr) {
        return;
    }
    if (widget->windowModality() != Qt::ApplicationModal) {
        // Modality is taken at show time: a shown window is shown again to hold back the input
        // of the application's other windows.
        const bool visible = widget->isVisible();
        widget->hide();
        widget->setWindowModality(Qt::ApplicationModal);
        widget->setVisible(visible);
    }
    const CDialog* outer = m_pumping;
    m_pumping = &dialog;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_pumping = outer;
}

bool QtBackend::MayRun(const CWnd& window) const {
    for (const CWnd* w = &window; w != nullptr; w = w->GetParent()) {
        if (w == m_pumping) {
            return true;
        }
    }
    return m_pumping == nullptr;
}

int QtBackend::MessageBox(const Chaine& text, const Chaine& caption, UINT type, CWnd* owner) {
    QWidget* parent = owner != nullptr ? Widget(*owner) : QApplication::activeWindow();
    if (owner == nullptr && parent != nullptr && !parent->isVisible()) {
        parent = nullptr;  // a window that has just closed, whose deletion would take the box with it
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR:
            icon = QMessageBox::Critical;
            break;
        case MB_ICONQUESTION:
            icon = QMessageBox::Question;
            break;
        case MB_ICONWARNING:
            icon = QMessageBox::Warning;
            break;
        case MB_ICONINFORMATION:
            icon = QMessageBox::Information;
            break;
        default:
            break;
    }
    QMessageBox box(icon, QtText::ToQ(caption), QtText::ToQ(text), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);  // texts hold data (company names, paths)
    struct Button {
        QMessageBox::StandardButton which;
        int result;
    };
    std::vector<Button> buttons;
    switch (type & MB_TYPEMASK) {
        case MB_YESNO:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_OKCANCEL:
            buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        default:
            buttons = {{QMessageBox::Ok, IDOK}};
            break;
    }
    for (const Button& b : buttons) {
        box.addButton(b.which);
    }
    const std::size_t defaultIndex = (type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[defaultIndex].which);
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Button& b : buttons) {
        if (b.which == chosen) {
            return b.result;
        }
    }
    // Closed without a button: the answer of Escape.
    return buttons.size() == 1 ? IDOK : (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
}

void QtBackend::Beep(UINT) {
    QApplication::beep();
}

void QtBackend::StartTimer(CWnd& window, UINT_PTR id, UINT elapse) {
    StopTimer(window, id);
    auto* timer = new QTimer();
    timer->setInterval(static_cast<int>(elapse));
    CWnd* target = &window;
    QObject::connect(timer, &QTimer::timeout, timer, [this, target, id] {
        if (MayRun(*target)) {
            target->OnTimer(id);
        }
    });
    m_timers[{&window, id}] = timer;
    timer->start();
}

void QtBackend::StopTimer(CWnd& window, UINT_PTR id) {
    auto it = m_timers.find({&window, id});
    if (it == m_timers.end()) {
        return;
    }
    it->second->stop();
    it->second->deleteLater();  // it may be the timer whose timeout is running
    m_timers.erase(it);
}

CSize QtBackend::DialogBaseUnits(const Chaine& face, int points) const {
    const QSize size = QtText::AverageCharSize(QtText::ToQFont(LOGFONT{face, points * 10, 400, false}));
    return {size.width(), size.height()};
}

bool QtBackend::SaveScreenshot(const CWnd& window, const char* pngPath) {
    QWidget* widget = Widget(window);
    if (widget == nullptr) {
        return false;
    }
    const QString path = QString::fromUtf8(pngPath);
    QFileInfo(path).dir().mkpath(QStringLiteral("."));  // tests of several programs share one directory
    return widget->grab().save(path, "PNG");
}
