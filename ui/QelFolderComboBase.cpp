#include "ui/QelFolderComboBase.h"

#include "outside/qelcomctrl/CIconCombo.h"
#include "outside/qelcomctrl/CIconComboEx.h"
#include "platform/window/QelIcon.h"

namespace {
constexpr unsigned kFolderAllText = 64387;
}  // namespace

template <class Base>
QelFolderComboBase<Base>::QelFolderComboBase() = default;

template <class Base>
QelFolderComboBase<Base>::~QelFolderComboBase() {
    m_boldFont.DeleteObject();
}

template <class Base>
void QelFolderComboBase<Base>::Fill() {
    this->SetRedraw(false);
    if (!m_boldFont.IsCreated()) {
        LOGFONT bold = this->GetFont()->Spec();
        bold.weight = FW_BOLD;
        m_boldFont.CreateFontIndirect(bold);
        this->SetFont(&m_boldFont, true);
    }
    const QelFoldersArray::CSortedSnapshot sorted = m_source.Take();

    const Entry* remembered = GetSelected();
    this->Reset();
    if (m_folderAll) {
        const int index = this->AddString(GetFolderAllText(), QelIcon::Executable());
        if (index >= 0 && remembered == nullptr) {
            SetSelection(index);
        }
    }
    Chaine path;
    for (unsigned i = 0; i < sorted.Size(); ++i) {
        Entry* entry = sorted[i];
        if (!m_source.IsListed(*entry)) {
            continue;
        }
        entry->Folder().GetIniPath(path);  // shared by the icon, not copied
        const int index = this->AddString(entry->RaisonSociale(), QelIcon::FileType(path));
        if (index < 0) {
            continue;
        }
        this->SetItemDataPtr(index, entry);
        this->SetItemTip(index, QelFolderSource::TipOf(path));
        if (entry == remembered) {
            // Selected now: in a sorted control, later items may still go before it.
            SetSelection(index);
        }
    }
    m_source.Keep(*this);

    this->SetRedraw(true);
    this->EnableWindow(this->GetCount() > 0);
    this->Invalidate(true);
}

template <class Base>
void QelFolderComboBase<Base>::Exit() {
    m_source.StopTimer(*this);
}

template <class Base>
void QelFolderComboBase<Base>::AddFolderAll(bool on, bool refill) {
    m_folderAll = on;
    if (refill && this->HasWindow()) {
        Fill();
    }
}

template <class Base>
void QelFolderComboBase<Base>::SetDynFoldersFilters(DWORD filters, bool refill) {
    m_source.SetFilters(filters);
    if (refill && this->HasWindow()) {
        Fill();
    }
}

template <class Base>
void QelFolderComboBase<Base>::SetKeyFilter(const PUniqueT<std::uint64_t>& keys, bool exclude, bool refill) {
    m_source.SetKeyFilter(keys, exclude);
    if (refill && this->HasWindow()) {
        Fill();
    }
}

template <class Base>
void QelFolderComboBase<Base>::SetShortName(const Chaine& shortName, bool refill) {
    m_source.SetShortName(shortName);
    if (refill && this->HasWindow()) {
        Fill();
    }
}

template <class Base>
const QelFoldersArray::Entry* QelFolderComboBase<Base>::GetSelected() const {
    return QelFolderSource::SelectedEntry(*this);
}

template <class Base>
std::uint64_t QelFolderComboBase<Base>::GetSelectedKey() const {
    const Entry* entry = GetSelected();
    return entry != nullptr ? entry->Key() : 0;
}

template <class Base>
const char* QelFolderComboBase<Base>::GetSelectedPath() const {
    const Entry* entry = GetSelected();
    return entry != nullptr ? entry->Folder().GetIniPath() : nullptr;
}

template <class Base>
void QelFolderComboBase<Base>::SelectByKey(std::uint64_t key) {
    SetSelection(QelFolderSource::FindKey(*this, key));
}

template <class Base>
void QelFolderComboBase<Base>::SelectByPath(const Chaine& path) {
    SetSelection(QelFolderSource::FindPath(*this, path));
}

template <class Base>
void QelFolderComboBase<Base>::OnTimer(UINT_PTR id) {
    Base::OnTimer(id);
    if (m_busy || !m_source.IsTimer(id) || !m_source.HasKept() || this->GetDroppedState()) {
        return;
    }
    m_busy = true;
    if (m_source.HasChanged()) {
        Fill();
    }
    m_busy = false;
}

template <class Base>
Chaine QelFolderComboBase<Base>::GetFolderAllText() const {
    return Chaine::Load(kFolderAllText);
}

template <class Base>
void QelFolderComboBase<Base>::SetSelection(int index) {
    this->SetCurSel(index);
    OnSelectionSet();
}

template class QelFolderComboBase<CIconCombo>;
template class QelFolderComboBase<CIconComboEx>;
