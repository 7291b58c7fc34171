#include "platform/window/qt/QtBackend.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include "foundation/QelResources.h"
#include "platform/window/CDialog.h"
#include "platform/window/qt/QtFileDialogPeer.h"
#include "platform/window/qt/QtPeers.h"
#include "platform/window/qt/QtText.h"

namespace {

// The library's own texts of message-box buttons.
constexpr unsigned kYesText = 63107;
constexpr unsigned kNoText = 63108;
constexpr unsigned kOkText = 63109;
constexpr unsigned kCancelText = 63104;

}  // namespace

QtBackend::QtBackend() = default;

QtBackend::~QtBackend() {
    if (m_qtTexts) {
        QCoreApplication::removeTranslator(m_qtTexts.get());
    }
    for (auto& [key, timer] : m_timers) {
        delete timer;
    }
}

void QtBackend::FollowLanguage() {
    const int language = QelResources::CurrentLanguage();
    if (language == m_qtLanguage) {
        return;
    }
    m_qtLanguage = language;
    if (m_qtTexts) {
        QCoreApplication::removeTranslator(m_qtTexts.get());
    }
    m_qtTexts = std::make_unique<QTranslator>();
    const QLocale locale(language == QelResources::kGerman ? QLocale::German : QLocale::French);
    QLocale::setDefault(locale);
    if (m_qtTexts->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(m_qtTexts.get());
    }
}

std::unique_ptr<WindowPeer> QtBackend::CreatePeer(CWnd& window) {
    FollowLanguage();
    return QtPeer::Make(window);
}

std::unique_ptr<FileDialogPeer> QtBackend::CreateFileDialogPeer(CFileDialog& dialog) {
    FollowLanguage();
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
    FollowLanguage();
    // Over the window the user is in, so that the box never opens at a corner of the screen.
    QWidget* parent = owner != nullptr ? Widget(*owner) : QApplication::activeModalWidget();
    if (parent == nullptr) {
        parent = QApplication::activeWindow();
    }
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
        unsigned text;
    };
    const Button yes{QMessageBox::Yes, IDYES, kYesText};
    const Button no{QMessageBox::No, IDNO, kNoText};
    const Button ok{QMessageBox::Ok, IDOK, kOkText};
    const Button cancel{QMessageBox::Cancel, IDCANCEL, kCancelText};
    std::vector<Button> buttons;
    switch (type & MB_TYPEMASK) {
        case MB_YESNO:
            buttons = {yes, no};
            break;
        case MB_YESNOCANCEL:
            buttons = {yes, no, cancel};
            break;
        case MB_OKCANCEL:
            buttons = {ok, cancel};
            break;
        default:
            buttons = {ok};
            break;
    }
    for (const Button& b : buttons) {
        box.addButton(b.which)->setText(QtText::ToQ(Chaine::Load(b.text)));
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
    // The desktop's own bell, which it plays or shows as its settings say; a window the user
    // is not in asks for attention as well.
    QApplication::beep();
    if (QWidget* window = QApplication::activeModalWidget()) {
        QApplication::alert(window);
    }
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
