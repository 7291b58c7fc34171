#include "platform/window/qt/QtPeers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include "platform/window/CButton.h"
#include "platform/window/CCheckListBox.h"
#include "platform/window/CComboBox.h"
#include "platform/window/CDialog.h"
#include "platform/window/CEdit.h"
#include "platform/window/CListBox.h"
#include "platform/window/CProgressCtrl.h"
#include "platform/window/CStatic.h"
#include "platform/window/WindowStyle.h"
#include "platform/window/qt/QtIcons.h"
#include "platform/window/qt/QtPainterDC.h"
#include "platform/window/qt/QtText.h"

using QtText::FromQ;
using QtText::ToQ;

namespace {

// Properties the backend gives its widgets.
constexpr const char* kDefaultProperty = "qelDefaultButton";
constexpr const char* kResizableProperty = "qelResizable";
constexpr const char* kPeerProperty = "qelPeer";

QWidget* ParentWidget(const CWnd& model) {
    const CWnd* parent = model.GetParent();
    return parent != nullptr ? static_cast<QWidget*>(parent->NativeHandle()) : nullptr;
}

// The dialog whose units place a window: its parent dialog, or itself.
const CWnd& UnitWindow(const CWnd& window) {
    return window.GetParent() != nullptr ? *window.GetParent() : window;
}

QString ColourName(COLORREF c) {
    return QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff),
                  static_cast<int>((c >> 16) & 0xff))
        .name();
}

// ---------------------------------------------------------------------------------------------
// Dialogs

class QelQtDialog : public QDialog {
public:
    explicit QelQtDialog(QWidget* parent) : QDialog(parent) {}
    CDialog* model = nullptr;

    void reject() override {
        // Escape and the close box are the dialog's Cancel: the model decides whether it ends.
        if (model != nullptr) {
            model->ClickButton(IDCANCEL);
        }
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        reject();
    }
    void showEvent(QShowEvent* event) override {
        QtPeer::LeadMnemonics(this);
        QDialog::showEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            QtPeer::PressReturn(this);
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

class DialogPeer : public QtPeer {
public:
    DialogPeer(CDialog& model, QelQtDialog* dialog) : QtPeer(&model, dialog), m_dialog(dialog) {
        dialog->model = &model;
        // Every window has a title bar: on this desktop a window without one cannot be moved.
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (model.GetStyle() & Style::kSysMenu) {
            flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
        }
        dialog->setWindowFlags(flags);
    }
    ~DialogPeer() override {
        if (m_dialog) {
            m_dialog->model = nullptr;
        }
    }

protected:
    void SyncKind(unsigned changes) override {
        if (changes & Change::kText) {
            m_dialog->setWindowTitle(ToQ(Model()->GetWindowText()));
        }
        // Over its owner, as Windows places a dialog; centred on the screen when it asks to be
        // and has no owner.
        if ((changes & Change::kGeometry) && (Model()->IsCentred() || m_dialog->parentWidget() != nullptr)) {
            QtPeer::PlaceOverOwner(m_dialog);
        }
    }

private:
    QPointer<QelQtDialog> m_dialog;
};

// ---------------------------------------------------------------------------------------------
// Static texts and icons

class StaticPeer : public QtPeer {
public:
    StaticPeer(CStatic& model, QLabel* label) : QtPeer(&model, label), m_label(label) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
        // A static more than a line high shows several lines.
        label->setWordWrap(model.GetDialogRect().Height() >= 16);
    }

protected:
    void SyncKind(unsigned changes) override {
        auto* model = static_cast<CStatic*>(Model());
        if (changes & (Change::kText | Change::kIcon | Change::kGeometry | Change::kFont)) {
            if (!model->GetIcon().IsNull() || (model->GetStyle() & Style::kIcon)) {
                const QSize side = m_label->size().boundedTo(QSize(32, 32));
                const int px = std::min(side.width(), side.height());
                m_label->setPixmap(QtIcons::ToQIcon(model->GetIcon()).pixmap(px > 0 ? px : 32));
            } else {
                // A mnemonic shows, and works, once the label has the control it leads to.
                const bool mnemonic = !(model->GetStyle() & Style::kNoPrefix) && m_label->buddy() != nullptr;
                const QString text = mnemonic || (model->GetStyle() & Style::kNoPrefix)
                                         ? ToQ(model->GetWindowText())
                                         : QtText::WithoutMnemonic(model->GetWindowText());
                ShowText(text, model->GetStyle());
            }
        }
    }

private:
    // A text too wide for the label loses its end or middle to "…", and the whole text shows as
    // the tool tip.
    void ShowText(const QString& text, DWORD style) {
        const bool end = (style & Style::kEndEllipsis) != 0;
        if (!end && !(style & Style::kPathEllipsis)) {
            m_label->setText(text);
            return;
        }
        const QFontMetrics metrics(m_label->font());
        const int room = m_label->contentsRect().width();
        const QString shown = metrics.elidedText(text, end ? Qt::ElideRight : Qt::ElideMiddle, room);
        m_label->setText(shown);
        m_label->setToolTip(shown != text ? text : QString());
    }

    // One line of the static's own font at least: a larger font than the dialog's (the copy
    // window's company names) would lose the bottom of its letters.
    QSize PixelSize(const QRect& mapped) const override {
        if (m_label->wordWrap() || (Model()->GetStyle() & Style::kIcon)) {
            return mapped.size();
        }
        const int margins = m_label->contentsMargins().top() + m_label->contentsMargins().bottom();
        return QSize(mapped.width(), std::max(mapped.height(), m_label->fontMetrics().height() + margins));
    }

    QPointer<QLabel> m_label;
};

// ---------------------------------------------------------------------------------------------
// Edit fields

class EditPeer : public QtPeer {
public:
    EditPeer(CEdit& model, QLineEdit* edit) : QtPeer(&model, edit), m_edit(edit) {
        QtText::RefuseUnfitText(edit);
        QObject::connect(edit, &QLineEdit::textEdited, edit,
                         [this](const QString& text) { Model()->UserSetText(FromQ(text)); });
    }

protected:
    void SyncKind(unsigned changes) override {
        auto* model = static_cast<CEdit*>(Model());
        if (changes & Change::kText) {
            m_edit->setText(ToQ(model->GetWindowText()));
            m_edit->setCursorPosition(0);
        }
        if (changes & Change::kStyle) {
            m_edit->setReadOnly(model->IsReadOnly());
            m_edit->setEchoMode(model->IsPassword() ? QLineEdit::Password : QLineEdit::Normal);
        }
    }
    QSize PixelSize(const QRect& mapped) const override {
        return QSize(mapped.width(), std::max(mapped.height(), m_edit->minimumSizeHint().height()));
    }

private:
    QPointer<QLineEdit> m_edit;
};

// ---------------------------------------------------------------------------------------------
// Buttons

class ButtonPeer : public QtPeer {
public:
    ButtonPeer(CButton& model, QAbstractButton* button) : QtPeer(&model, button), m_button(button) {
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            // The focused button shows itself as the one Return presses.
            push->setAutoDefault(true);
            if (model.GetStyle() & Style::kDefaultButton) {
                QtPeer::MarkDefault(push);
            }
        }
        QObject::connect(button, &QAbstractButton::clicked, button, [this] {
            if (!Syncing()) {
                static_cast<CButton*>(Model())->UserClick();
            }
        });
    }

protected:
    void SyncKind(unsigned changes) override {
        auto* model = static_cast<CButton*>(Model());
        if (changes & Change::kText) {
            m_button->setText(ToQ(model->GetWindowText()));
        }
        if ((changes & Change::kChecks) && m_button->isCheckable()) {
            m_button->setChecked(model->GetCheck() == BST_CHECKED);
        }
    }

private:
    QPointer<QAbstractButton> m_button;
};

// ---------------------------------------------------------------------------------------------
// Combo boxes

class QelQtCombo : public QComboBox {
public:
    explicit QelQtCombo(QWidget* parent) : QComboBox(parent) {}
    CComboBox* model = nullptr;
    bool ownerDraw = false;

    void showPopup() override {
        if (model != nullptr) {
            model->UserSetDropped(true);
        }
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (model != nullptr) {
            model->UserSetDropped(false);
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!ownerDraw || model == nullptr) {
            QComboBox::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        QtPainterDC dc(painter);
        DRAWITEMSTRUCT item;
        item.CtlID = static_cast<UINT>(model->GetDlgCtrlID());
        item.itemID = model->GetCurSel();
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState =
            ODS_COMBOBOXEDIT | (hasFocus() ? ODS_FOCUS | ODS_SELECTED : 0) | (isEnabled() ? 0 : ODS_DISABLED);
        item.pDC = &dc;
        item.rcItem = {field.left(), field.top(), field.right() + 1, field.bottom() + 1};
        item.itemData = item.itemID >= 0 ? model->GetItemData(item.itemID) : 0;
        painter.setFont(font());
        model->DrawItem(&item);
    }
};

// Paints the items of an owner-drawn combo through the model's DrawItem.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit OwnerDrawDelegate(QelQtCombo* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        CComboBox* model = m_combo->model;
        if (model == nullptr) {
            return;
        }
        painter->save();
        QtPainterDC dc(*painter);
        DRAWITEMSTRUCT item;
        item.CtlID = static_cast<UINT>(model->GetDlgCtrlID());
        item.itemID = index.row();
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = (option.state & QStyle::State_Selected) ? ODS_SELECTED : 0;
        item.pDC = &dc;
        const QRect r = option.rect;
        item.rcItem = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        item.itemData = model->GetItemData(index.row());
        painter->setFont(QtText::ToQFont(model->GetFont()->Spec()));
        model->DrawItem(&item);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), 18));
        return size;
    }

private:
    QelQtCombo* m_combo;  // the parent, which outlives the delegate
};

class ComboPeer : public QtPeer {
public:
    ComboPeer(CComboBox& model, QelQtCombo* combo) : QtPeer(&model, combo), m_combo(combo) {
        combo->model = &model;
        combo->ownerDraw = (model.GetStyle() & Style::kOwnerDrawFixed) != 0;
        if (combo->ownerDraw) {
            combo->setItemDelegate(new OwnerDrawDelegate(combo));
        }
        combo->setMaxVisibleItems(std::max(5, model.GetDialogRect().Height() / 10));
        QObject::connect(combo, &QComboBox::activated, combo, [this](int index) {
            if (!Syncing()) {
                static_cast<CComboBox*>(Model())->UserSelect(index);
            }
        });
    }
    ~ComboPeer() override {
        if (m_combo) {
            m_combo->model = nullptr;
        }
    }

protected:
    void SyncKind(unsigned changes) override {
        auto* model = static_cast<CComboBox*>(Model());
        m_combo->model = model;  // the model may have been rebound
        if (changes & Change::kItems) {
            m_combo->clear();
            for (int i = 0; i < model->GetCount(); ++i) {
                m_combo->addItem(QtIcons::ToQIcon(model->GetItemIcon(i)), ToQ(model->GetLBText(i)));
                m_combo->setItemData(i, ToQ(model->GetItemTip(i)), Qt::ToolTipRole);
            }
        }
        if (changes & (Change::kItems | Change::kSelection)) {
            m_combo->setCurrentIndex(model->GetCurSel());
            if (model->GetDroppedState() != m_combo->view()->isVisible()) {
                model->GetDroppedState() ? m_combo->QComboBox::showPopup() : m_combo->QComboBox::hidePopup();
            }
        }
        m_combo->update();
    }
    QSize PixelSize(const QRect& mapped) const override {
        // The template's height includes the drop-down list.
        return QSize(mapped.width(), m_combo->sizeHint().height());
    }

private:
    QPointer<QelQtCombo> m_combo;
};

// ---------------------------------------------------------------------------------------------
// List boxes and check-list boxes

class ListPeer : public QtPeer {
public:
    ListPeer(CListBox& model, QListWidget* list) : QtPeer(&model, list), m_list(list) {
        m_checks = dynamic_cast<CCheckListBox*>(&model) != nullptr;
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setUniformItemSizes(true);
        if (!(model.GetStyle() & Style::kBorder)) {
            list->setFrameShape(QFrame::NoFrame);
        }
        QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int row) {
            if (!Syncing()) {
                static_cast<CListBox*>(Model())->UserSelect(row);
            }
        });
        QObject::connect(list, &QListWidget::itemChanged, list, [this](QListWidgetItem* item) {
            if (Syncing() || !m_checks) {
                return;
            }
            auto* checks = static_cast<CCheckListBox*>(Model());
            const int row = m_list->row(item);
            const int state = item->checkState() == Qt::Checked            ? BST_CHECKED
                              : item->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                                           : BST_UNCHECKED;
            if (checks->GetCheck(row) != state) {
                checks->UserSetCheck(row, state);
            }
        });
    }

protected:
    void SyncKind(unsigned changes) override {
        auto* model = static_cast<CListBox*>(Model());
        if (changes & Change::kItems) {
            m_list->clear();
            for (int i = 0; i < model->GetCount(); ++i) {
                auto* item =
                    new QListWidgetItem(QtIcons::ToQIcon(model->GetItemIcon(i)), ToQ(model->GetText(i)));
                item->setToolTip(ToQ(model->GetItemTip(i)));
                if (m_checks) {
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                }
                m_list->addItem(item);
            }
        }
        if (m_checks && (changes & (Change::kItems | Change::kChecks))) {
            auto* checks = static_cast<CCheckListBox*>(model);
            for (int i = 0; i < m_list->count(); ++i) {
                const int state = checks->GetCheck(i);
                m_list->item(i)->setCheckState(state == BST_CHECKED         ? Qt::Checked
                                               : state == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                            : Qt::Unchecked);
            }
        }
        if (changes & (Change::kItems | Change::kSelection)) {
            m_list->setCurrentRow(model->GetCurSel());
            if (model->GetCurSel() < 0) {
                m_list->clearSelection();
            }
        }
    }

private:
    QPointer<QListWidget> m_list;
    bool m_checks = false;
};

// ---------------------------------------------------------------------------------------------
// Progress bars

class ProgressPeer : public QtPeer {
public:
    ProgressPeer(CProgressCtrl& model, QProgressBar* bar) : QtPeer(&model, bar), m_bar(bar) {
        bar->setTextVisible(false);
    }

protected:
    void SyncKind(unsigned changes) override {
        auto* model = static_cast<CProgressCtrl*>(Model());
        if (changes & Change::kValue) {
            int lower = 0, upper = 0;
            model->GetRange(lower, upper);
            if (model->IsMarquee()) {
                m_bar->setRange(0, 0);  // Qt's busy bar
            } else {
                m_bar->setRange(lower, upper);
                m_bar->setValue(model->GetPos());
            }
        }
        if (changes & Change::kStyle) {
            if (const auto& gradient = model->GetGradient()) {
                m_bar->setStyleSheet(
                    QStringLiteral("QProgressBar { border: 1px solid palette(mid); background: "
                                   "palette(base); } QProgressBar::chunk { background: "
                                   "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
                        .arg(ColourName(gradient->start), ColourName(gradient->end)));
            }
        }
    }

private:
    QPointer<QProgressBar> m_bar;
};

// A window of no particular kind: an empty widget.
class PlainPeer : public QtPeer {
public:
    PlainPeer(CWnd& model, QWidget* widget) : QtPeer(&model, widget) {}

protected:
    void SyncKind(unsigned) override {}
};

}  // namespace

// -------------------------------------------------------------------------------------------------

QtPeer::QtPeer(CWnd* model, QWidget* widget) : WindowPeer(model), m_widget(widget) {
    widget->setProperty(kPeerProperty, QVariant::fromValue(static_cast<void*>(this)));
}

QtPeer::~QtPeer() {
    if (m_widget) {
        QObject::disconnect(m_widget, nullptr, nullptr, nullptr);
        m_widget->hide();
        m_widget->deleteLater();
    }
}

QSize QtPeer::BaseUnits(const CWnd& window) {
    return QtText::AverageCharSize(QtText::ToQFont(UnitWindow(window).GetFont()->Spec()));
}

void QtPeer::MakeResizable(QWidget* window, const QSize& minimum) {
    window->setProperty(kResizableProperty, true);
    window->setMinimumSize(minimum);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void QtPeer::MarkDefault(QPushButton* button) {
    button->setProperty(kDefaultProperty, true);
    button->setDefault(true);
}

bool QtPeer::PressReturn(QWidget* dialog) {
    auto usable = [](const QPushButton* b) { return b != nullptr && b->isVisible() && b->isEnabled(); };
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (usable(focused) && dialog->isAncestorOf(focused)) {
        focused->click();
        return true;
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->property(kDefaultProperty).toBool() && usable(button)) {
            button->click();
            return true;
        }
    }
    return false;
}

void QtPeer::LeadMnemonics(QWidget* dialog) {
    // The dialog's own controls in template order (children come in creation order).
    std::vector<QWidget*> controls;
    for (QObject* child : dialog->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow()) {
            controls.push_back(widget);
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(controls[i]);
        if (label == nullptr || label->buddy() != nullptr || label->text().isEmpty()) {
            continue;
        }
        auto* peer = static_cast<QtPeer*>(label->property(kPeerProperty).value<void*>());
        const CWnd* model = peer != nullptr ? peer->Model() : nullptr;
        if (model == nullptr || (model->GetStyle() & Style::kNoPrefix) ||
            QtText::Mnemonic(model->GetWindowText()) == 0) {
            continue;
        }
        // As on Windows: the next control that takes the focus.
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if ((controls[j]->focusPolicy() & Qt::TabFocus) &&
                qobject_cast<QLabel*>(controls[j]) == nullptr) {
                label->setBuddy(controls[j]);
                label->setText(ToQ(model->GetWindowText()));
                break;
            }
        }
    }
}

void QtPeer::PlaceOverOwner(QWidget* dialog) {
    const QWidget* over = dialog->parentWidget();
    QRect area = over != nullptr ? over->window()->frameGeometry() : QRect();
    QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
    if (area.isEmpty() && screen != nullptr) {
        area = screen->availableGeometry();
    }
    QRect frame(QPoint(0, 0), dialog->size());
    frame.moveCenter(area.center());
    if (screen != nullptr) {
        // Never partly off the screen, where its title bar could not be reached.
        const QRect room = screen->availableGeometry();
        frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() - frame.width())));
        frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() - frame.height())));
    }
    dialog->move(frame.topLeft());
}

void QtPeer::SyncGeometry() {
    const QSize units = BaseUnits(*Model());
    const CRect& r = Model()->GetDialogRect();
    const QRect mapped(r.left * units.width() / 4, r.top * units.height() / 8, r.Width() * units.width() / 4,
                       r.Height() * units.height() / 8);
    if (m_widget->property(kResizableProperty).toBool()) {
        m_widget->setMinimumSize(PixelSize(mapped));
    } else if (Model()->GetKind() == CWnd::Kind::kDialog || Model()->GetParent() == nullptr) {
        m_widget->setFixedSize(PixelSize(mapped));
    } else {
        m_widget->setGeometry(QRect(mapped.topLeft(), PixelSize(mapped)));
    }
}

void QtPeer::Sync(unsigned changes) {
    if (!m_widget || Model() == nullptr) {
        return;
    }
    m_syncing = true;
    const QSignalBlocker block(m_widget);
    if (changes & Change::kFont) {
        m_widget->setFont(QtText::ToQFont(Model()->GetFont()->Spec()));
    }
    if (changes & (Change::kGeometry | Change::kFont)) {
        SyncGeometry();
    }
    if (changes & Change::kEnabled) {
        m_widget->setEnabled(Model()->IsWindowEnabled());
    }
    SyncKind(changes);
    if ((changes & Change::kVisible) && m_widget->isVisible() != Model()->IsWindowVisible()) {
        m_widget->setVisible(Model()->IsWindowVisible());
    }
    if (changes & Change::kRepaint) {
        m_widget->repaint();
    }
    m_syncing = false;
}

std::unique_ptr<WindowPeer> QtPeer::Make(CWnd& model) {
    QWidget* parent = ParentWidget(model);
    switch (model.GetKind()) {
        case CWnd::Kind::kDialog: {
            const CDialog& dialog = static_cast<CDialog&>(model);
            QWidget* owner = dialog.GetOwner() != nullptr
                                 ? static_cast<QWidget*>(dialog.GetOwner()->NativeHandle())
                                 : nullptr;
            return std::unique_ptr<WindowPeer>(new DialogPeer(
                static_cast<CDialog&>(model), new QelQtDialog(owner != nullptr ? owner->window() : nullptr)));
        }
        case CWnd::Kind::kStatic:
            if (auto* s = dynamic_cast<CStatic*>(&model)) {
                return std::unique_ptr<WindowPeer>(new StaticPeer(*s, new QLabel(parent)));
            }
            break;
        case CWnd::Kind::kEdit:
            if (auto* e = dynamic_cast<CEdit*>(&model)) {
                return std::unique_ptr<WindowPeer>(new EditPeer(*e, new QLineEdit(parent)));
            }
            break;
        case CWnd::Kind::kButton:
            if (auto* b = dynamic_cast<CButton*>(&model)) {
                QAbstractButton* button = (model.GetStyle() & Style::kCheckBox)
                                              ? static_cast<QAbstractButton*>(new QCheckBox(parent))
                                              : static_cast<QAbstractButton*>(new QPushButton(parent));
                return std::unique_ptr<WindowPeer>(new ButtonPeer(*b, button));
            }
            break;
        case CWnd::Kind::kComboBox:
        case CWnd::Kind::kComboBoxEx:
            if (auto* c = dynamic_cast<CComboBox*>(&model)) {
                return std::unique_ptr<WindowPeer>(new ComboPeer(*c, new QelQtCombo(parent)));
            }
            break;
        case CWnd::Kind::kListBox:
        case CWnd::Kind::kCheckListBox:
        case CWnd::Kind::kListView:
            if (auto* l = dynamic_cast<CListBox*>(&model)) {
                return std::unique_ptr<WindowPeer>(new ListPeer(*l, new QListWidget(parent)));
            }
            break;
        case CWnd::Kind::kProgress:
            if (auto* p = dynamic_cast<CProgressCtrl*>(&model)) {
                return std::unique_ptr<WindowPeer>(new ProgressPeer(*p, new QProgressBar(parent)));
            }
            break;
        case CWnd::Kind::kWindow:
            break;
    }
    return std::unique_ptr<WindowPeer>(new PlainPeer(model, new QWidget(parent)));
}
