#include "platform/window/qt/QtFileDialogPeer.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolTip>

#include "foundation/CodePage.h"
#include "platform/CodePageRefusal.h"
#include "platform/NativePath.h"
#include "platform/window/CFileDialog.h"
#include "platform/window/qt/QtBackend.h"
#include "platform/window/qt/QtPeers.h"
#include "platform/window/qt/QtText.h"

using QtText::FromQ;
using QtText::ToQ;

namespace {

// The labels of the standard part, in the library's languages.
constexpr unsigned kLookIn = 63100;
constexpr unsigned kFileName = 63101;
constexpr unsigned kFileType = 63102;
constexpr unsigned kAccept = 63103;
constexpr unsigned kReject = 63104;

// OK and Cancel of the standard part go to the model, which decides whether the dialog ends.
class QelQtFileDialog : public QFileDialog {
public:
    explicit QelQtFileDialog(QWidget* parent) : QFileDialog(parent) {}
    CFileDialog* model = nullptr;

    void accept() override {
        if (model == nullptr) {
            return;
        }
        // The widget may have moved on its own while the user typed. The field is the model's:
        // the user's typing reaches it through textEdited, a file picked in the list through the
        // selection, while the widget rewrites its own field as it completes names.
        const QString shown = directory().absolutePath();
        // A directory Windows-1252 cannot name would reach the model as "???": refused, named.
        if (const std::string native = shown.toStdString(); !CodePage::Utf8To1252Exact(native)) {
            QToolTip::showText(mapToGlobal(QPoint(0, height() / 2)),
                               QString::fromStdString(CodePageRefusal::Message(native)), this);
            return;
        }
        if (QDir(shown) != QDir(QString::fromStdString(NativePath::ToNative(model->GetFolderPath())))) {
            model->UserBrowse(NativePath::FromNative(shown.toStdString()));
        }
        model->ClickButton(IDOK);
    }
    void reject() override {
        if (model != nullptr) {
            model->ClickButton(IDCANCEL);
        }
    }
};

// The widget enables Open only for a name it finds on disk itself, and "\" separates nothing for
// it: a family path typed with "\" keeps Open enabled, and the model, which reads such paths,
// decides on OK (with its own messages for a missing file or path), as the Windows dialog does.
class OpenForFamilyPaths : public QObject {
public:
    OpenForFamilyPaths(QPushButton* open, QLineEdit* field) : QObject(open), m_open(open), m_field(field) {
        open->installEventFilter(this);
        // After the widget's own check of the text, which may leave a disabled Open as it was.
        QObject::connect(field, &QLineEdit::textChanged, this, [this] { Keep(); });
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            Keep();
        }
        return false;
    }

private:
    void Keep() {
        if (m_open && m_field && !m_open->isEnabled() && m_field->text().contains(QLatin1Char('\\'))) {
            m_open->setEnabled(true);
        }
    }

    QPointer<QPushButton> m_open;
    QPointer<QLineEdit> m_field;
};

// Return inside the file part is the whole dialog's: the focused button, else Open, whatever
// button the file part's own dialog logic last made its default.
class ReturnAsOuterDialog : public QObject {
public:
    explicit ReturnAsOuterDialog(QFileDialog* files) : QObject(files) { files->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        QtPeer::PressReturn(static_cast<QWidget*>(watched)->window());
        return true;
    }
};

// The window may be enlarged, and the file part takes what it gains.
class FileAreaFollowsWindow : public QObject {
public:
    FileAreaFollowsWindow(QWidget* window, QFileDialog* files, const QRect& area)
        : QObject(files), m_files(files), m_area(area), m_base(window->size()) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && m_files) {
            const QSize grown = static_cast<QWidget*>(watched)->size() - m_base;
            m_files->setGeometry(QRect(m_area.topLeft(), m_area.size() + grown.expandedTo(QSize(0, 0))));
        }
        return false;
    }

private:
    QPointer<QFileDialog> m_files;
    QRect m_area;
    QSize m_base;
};

QString NativeQ(const Chaine& familyPath) {
    return QString::fromStdString(NativePath::ToNative(familyPath));
}

// "label (*.a *.b)": Qt reads the patterns between the last parentheses and, with
// HideNameFilterDetails, shows only the label.
QString QtFilter(const Chaine& label, const std::vector<Chaine>& patterns) {
    QStringList list;
    for (const Chaine& p : patterns) {
        list << ToQ(p);
    }
    return ToQ(label) + QStringLiteral(" (") + list.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace

std::unique_ptr<FileDialogPeer> QtFileDialogPeer::Make(CFileDialog& model) {
    QWidget* window = QtBackend::Widget(model);
    if (window == nullptr) {
        return nullptr;
    }
    auto* dialog = new QelQtFileDialog(window);
    dialog->model = &model;
    return std::unique_ptr<FileDialogPeer>(new QtFileDialogPeer(model, dialog));
}

QtFileDialogPeer::QtFileDialogPeer(CFileDialog& model, QFileDialog* dialog)
    : FileDialogPeer(model), m_dialog(dialog) {
    dialog->setWindowFlags(Qt::Widget);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setViewMode(QFileDialog::List);
    dialog->setSizeGripEnabled(false);
    if (auto* files = dialog->findChild<QFileSystemModel*>()) {
        files->setNameFilterDisables(false);  // files of other types are hidden, as on Windows
    }
    dialog->setLabelText(QFileDialog::LookIn, ToQ(Chaine::Load(kLookIn)));
    dialog->setLabelText(QFileDialog::FileName, ToQ(Chaine::Load(kFileName)));
    dialog->setLabelText(QFileDialog::FileType, ToQ(Chaine::Load(kFileType)));
    dialog->setLabelText(QFileDialog::Accept, ToQ(Chaine::Load(kAccept)));
    dialog->setLabelText(QFileDialog::Reject, ToQ(Chaine::Load(kReject)));

    // In place of the placeholder; the window grows when the standard part needs more room.
    QWidget* window = dialog->parentWidget();
    QRect area = window->rect();
    if (CWnd* placeholder = model.GetDlgItem(kFileDialogPlaceholder)) {
        if (QWidget* marker = QtBackend::Widget(*placeholder)) {
            area = marker->geometry();
            marker->hide();
        }
    }
    const QSize needed = area.size().expandedTo(dialog->minimumSizeHint());
    if (needed != area.size()) {
        window->setFixedSize(window->size() + (needed - area.size()));
        area.setSize(needed);
    }
    dialog->setGeometry(area);
    QtPeer::MakeResizable(window, window->size());
    if (auto* outer = qobject_cast<QDialog*>(window)) {
        outer->setSizeGripEnabled(true);
    }
    new FileAreaFollowsWindow(window, dialog, area);  // owned by the file part
    QtPeer::PlaceOverOwner(window);
    dialog->show();
    new ReturnAsOuterDialog(dialog);  // owned by the file part
    Connect();
}

QtFileDialogPeer::~QtFileDialogPeer() {
    if (m_dialog) {
        static_cast<QelQtFileDialog*>(m_dialog.data())->model = nullptr;
        // The widget outlives this peer until its deletion runs: nothing of it may call back.
        for (const QMetaObject::Connection& c : m_connections) {
            QObject::disconnect(c);
        }
        m_dialog->hide();
        m_dialog->deleteLater();
    }
}

QLineEdit* QtFileDialogPeer::FileNameEdit() const {
    return m_dialog ? m_dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
}

void QtFileDialogPeer::Connect() {
    QFileDialog* dialog = m_dialog.data();
    m_connections << QObject::connect(
        dialog, &QFileDialog::directoryEntered, dialog, [this](const QString& directory) {
            if (!m_syncing) {
                Model().UserBrowse(NativePath::FromNative(directory.toStdString()));
            }
        });
    m_connections << QObject::connect(
        dialog, &QFileDialog::currentChanged, dialog, [this](const QString& path) {
            QLineEdit* edit = FileNameEdit();
            if (m_syncing || (edit != nullptr && edit->hasFocus())) {
                return;  // typing in the field selects nothing, as on Windows
            }
            const Chaine name = NativePath::FromNative(QFileInfo(path).fileName().toStdString());
            for (int i = 0; i < Model().GetFileListCount(); ++i) {
                if (Model().GetFileListText(i) == name) {
                    Model().UserSelectFileListItem(i);
                    return;
                }
            }
        });
    m_connections << QObject::connect(
        dialog, &QFileDialog::filterSelected, dialog, [this](const QString& filter) {
            if (m_syncing) {
                return;
            }
            const int index =
                static_cast<int>(m_dialog->nameFilters().indexOf(filter)) - (m_customFilter ? 1 : 0);
            if (index >= 0) {
                Model().UserSelectFileType(index);
            }
        });
    if (QLineEdit* edit = FileNameEdit()) {
        QtText::RefuseUnfitText(edit);
        m_connections << QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString& text) {
            if (!m_syncing) {
                Model().UserSetFileName(FromQ(text));
            }
        });
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (QPushButton* open = buttons != nullptr ? buttons->button(QDialogButtonBox::Open) : nullptr) {
            new OpenForFamilyPaths(open, edit);  // owned by the button
            QtPeer::MarkDefault(open);
        }
    }
    if (auto* files = dialog->findChild<QFileSystemModel*>()) {
        m_connections << QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog,
                                          [this](const QString& directory) { OnDirectoryLoaded(directory); });
    }
}

void QtFileDialogPeer::Sync(unsigned changes) {
    if (!m_dialog) {
        return;
    }
    m_syncing = true;
    {
        const QSignalBlocker block(m_dialog.data());
        if (changes & (FileDialogChange::kFolder | FileDialogChange::kFilters)) {
            SyncFilters();
            m_dialog->setDirectory(NativeQ(Model().GetFolderPath()));
        }
        if (changes & FileDialogChange::kSelection) {
            SyncSelection();
        }
        if (changes &
            (FileDialogChange::kFileName | FileDialogChange::kSelection | FileDialogChange::kFolder)) {
            if (QLineEdit* edit = FileNameEdit()) {
                const QString text = ToQ(Model().GetControlText(kFileDialogFileName));
                if (edit->text() != text) {
                    edit->setText(text);
                }
            }
        }
    }
    m_syncing = false;
}

void QtFileDialogPeer::SyncFilters() {
    const std::vector<CFileDialog::FileType> types = Model().GetFileTypes();
    QStringList filters;
    for (const CFileDialog::FileType& type : types) {
        filters << QtFilter(type.label, FileList::SplitPatterns(type.patterns));
    }
    const int index = Model().GetFileTypeIndex();
    const bool typed =
        index >= static_cast<int>(types.size()) ||
        FileList::SplitPatterns(types[static_cast<std::size_t>(index)].patterns) != Model().GetPatterns();
    m_customFilter = typed;
    if (typed) {
        // Patterns typed into the field: shown as a file type of their own, selected.
        QStringList patterns;
        for (const Chaine& p : Model().GetPatterns()) {
            patterns << ToQ(p);
        }
        filters.prepend(patterns.join(QLatin1Char(' ')));
    }
    if (m_dialog->nameFilters() != filters) {
        m_dialog->setNameFilters(filters);
    }
    m_dialog->selectNameFilter(filters.value(typed ? 0 : index));
}

void QtFileDialogPeer::SyncSelection() {
    const int selected = Model().GetFileListSelection();
    if (selected < 0) {
        if (QAbstractItemView* view = m_dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))) {
            view->clearSelection();
        }
        return;
    }
    const QString path = NativeQ(Model().GetFolderPath() + Model().GetFileListText(selected));
    m_dialog->selectFile(path);
    // selectFile only names the file in the field; the row is selected once the list holds it.
    auto* view = m_dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    auto* files = m_dialog->findChild<QFileSystemModel*>();
    if (view != nullptr && files != nullptr && view->model() == files) {
        const QModelIndex row = files->index(path);
        if (row.isValid()) {
            view->selectionModel()->setCurrentIndex(
                row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view->scrollTo(row);
        }
    }
}

void QtFileDialogPeer::OnDirectoryLoaded(const QString& directory) {
    if (!m_dialog || Model().GetFileListSelection() < 0 ||
        QDir(directory) != QDir(NativeQ(Model().GetFolderPath()))) {
        return;
    }
    m_syncing = true;
    {
        const QSignalBlocker block(m_dialog.data());
        SyncSelection();
        if (QLineEdit* edit = FileNameEdit()) {
            edit->setText(ToQ(Model().GetControlText(kFileDialogFileName)));
        }
    }
    m_syncing = false;
}
