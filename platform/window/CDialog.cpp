#include "platform/window/CDialog.h"

#include <cstdio>
#include <memory>

#include "platform/window/CButton.h"
#include "platform/window/CCheckListBox.h"
#include "platform/window/CComboBoxEx.h"
#include "platform/window/CDataExchange.h"
#include "platform/window/CEdit.h"
#include "platform/window/CProgressCtrl.h"
#include "platform/window/CStatic.h"
#include "platform/window/WindowBackend.h"
#include "platform/window/WindowStyle.h"

namespace {

// The object that stands for a template control until a member is bound to it.
std::unique_ptr<CWnd> MakeControl(const DialogItem& item) {
    switch (item.kind) {
        case CWnd::Kind::kStatic: {
            auto s = std::make_unique<CStatic>();
            if (item.icon != 0) {
                s->SetIcon(QelIcon::Resource(item.icon));
            }
            return s;
        }
        case CWnd::Kind::kEdit:
            return std::make_unique<CEdit>();
        case CWnd::Kind::kButton:
            return std::make_unique<CButton>();
        case CWnd::Kind::kComboBox:
            return std::make_unique<CComboBox>();
        case CWnd::Kind::kComboBoxEx:
            return std::make_unique<CComboBoxEx>();
        case CWnd::Kind::kCheckListBox:
            return std::make_unique<CCheckListBox>();
        case CWnd::Kind::kListBox:
        case CWnd::Kind::kListView:
            return std::make_unique<CListBox>();
        case CWnd::Kind::kProgress:
            return std::make_unique<CProgressCtrl>();
        default:
            return std::make_unique<CWnd>();
    }
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_dialogParent(parent) {}

CDialog::~CDialog() {
    CDialog::DestroyWindow();
}

bool CDialog::Build(UINT templateId, CWnd* parent) {
    if (HasWindow()) {
        return false;
    }
    Chaine error;
    m_template = DialogTemplate::Load(templateId, &error);
    if (!m_template) {
        std::fprintf(stderr, "qelfolder: dialog %u: %s\n", templateId, error.c_str());
        return false;
    }
    m_templateId = templateId;
    m_dialogParent = parent;
    m_ended = false;
    m_result = 0;

    const DialogTemplate& t = *m_template;
    m_id = static_cast<int>(t.id);
    m_text = t.title.Text();
    m_style = t.style;
    m_rect = {0, 0, t.size.cx, t.size.cy};
    m_visible = false;
    m_enabled = true;
    m_centred = false;
    m_owner = parent;
    m_templateFont.CreatePointFont(t.fontPoints * 10, t.fontFace);
    m_font = &m_templateFont;
    MakeWindow(nullptr);

    for (const DialogItem& item : t.items) {
        std::unique_ptr<CWnd> control = MakeControl(item);
        CWnd& c = *control;
        c.m_id = item.id;
        c.m_text = item.text.Text();
        c.m_style = item.style;
        c.m_rect = item.rect;
        c.m_visible = true;
        c.m_enabled = (item.style & Style::kDisabled) == 0;
        AddChild(control.release(), true);
        c.m_parent = this;
        c.m_created = true;
        c.m_peer = WindowBackend::Current().CreatePeer(c);
        if (c.m_peer) {
            c.m_peer->Sync(Change::kAll);
        }
    }
    if ((t.style & Style::kCentre) != 0) {
        CenterWindow();
    }
    OnInitDialog();
    OnInitDone();
    return true;
}

INT_PTR CDialog::DoModal() {
    m_modal = true;
    if (!Build(m_templateId, m_dialogParent)) {
        m_modal = false;
        return -1;
    }
    if (!m_ended) {
        ShowWindow(SW_SHOW);
        WindowBackend::Current().RunModal(*this);
    }
    m_modal = false;
    const int result = m_result;
    DestroyWindow();
    return result;
}

bool CDialog::Create(UINT templateId, CWnd* parent) {
    if (!Build(templateId != 0 ? templateId : m_templateId, parent != nullptr ? parent : m_dialogParent)) {
        return false;
    }
    if ((m_style & Style::kVisible) != 0) {
        ShowWindow(SW_SHOW);
    }
    return true;
}

void CDialog::EndDialog(int result) {
    m_result = result;
    m_ended = true;
    if (m_modal && HasWindow()) {
        WindowBackend::Current().EndModal(*this);
    }
}

bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_failed;
}

void CDialog::SetDlgItemText(int id, const Chaine& text) {
    if (CWnd* item = GetDlgItem(id)) {
        item->SetWindowText(text);
    }
}

Chaine CDialog::GetDlgItemText(int id) const {
    const CWnd* item = GetDlgItem(id);
    return item != nullptr ? item->GetWindowText() : Chaine();
}

void CDialog::PumpMessages() {
    if (HasWindow()) {
        WindowBackend::Current().Pump(*this);
    }
}

void CDialog::ClickButton(int id) {
    const CWnd* button = GetDlgItem(id);
    if (button != nullptr && !button->IsWindowEnabled()) {
        return;
    }
    if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    } else {
        OnCommand(static_cast<UINT>(id), BN_CLICKED, GetDlgItem(id));
    }
}

bool CDialog::OnCommand(UINT id, UINT code, CWnd*) {
    if (code == BN_CLICKED && (id == IDOK || id == IDCANCEL)) {
        ClickButton(static_cast<int>(id));
        return true;
    }
    return false;
}

void CDialog::DestroyWindow() {
    CWnd::DestroyWindow();
    m_templateFont.DeleteObject();
}

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    if (UpdateData(true)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}
