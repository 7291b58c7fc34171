#include "ui/QelFolderListBox.h"

QelFolderListBox::QelFolderListBox() = default;

QelFolderListBox::~QelFolderListBox() = default;

void QelFolderListBox::Fill() {
    SetRedraw(false);
    const QelFoldersArray::CSortedSnapshot sorted = m_source.Take();
    const Entry* remembered = GetSelected();
    ResetContent();
    for (unsigned i = 0; i < sorted.Size(); ++i) {
        Entry* entry = sorted[i];
        if (!m_source.IsListed(*entry)) {
            continue;
        }
        const int index = AddString(entry->RaisonSociale());
        if (index < 0) {
            continue;
        }
        SetItemDataPtr(index, entry);
        if (entry == remembered) {
            SetCurSel(index);
        }
    }
    m_source.Keep(*this);
    SetRedraw(true);
    EnableWindow(GetCount() > 0);
    Invalidate(true);
}

void QelFolderListBox::Exit() {
    m_source.StopTimer(*this);
}

void QelFolderListBox::SetDynFoldersFilters(DWORD filters, bool refill) {
    m_source.SetFilters(filters);
    if (refill && HasWindow()) {
        Fill();
    }
}

void QelFolderListBox::SetKeyFilter(const PUniqueT<std::uint64_t>& keys, bool exclude, bool refill) {
    m_source.SetKeyFilter(keys, exclude);
    if (refill && HasWindow()) {
        Fill();
    }
}

void QelFolderListBox::SetShortName(const Chaine& shortName, bool refill) {
    m_source.SetShortName(shortName);
    if (refill && HasWindow()) {
        Fill();
    }
}

const QelFoldersArray::Entry* QelFolderListBox::GetSelected() const {
    const int selected = GetCurSel();
    return selected < 0 ? nullptr : QelFolderSource::EntryAt(*this, selected);
}

std::uint64_t QelFolderListBox::GetSelectedKey() const {
    const Entry* entry = GetSelected();
    return entry != nullptr ? entry->Key() : 0;
}

const char* QelFolderListBox::GetSelectedPath() const {
    const Entry* entry = GetSelected();
    return entry != nullptr ? entry->Folder().GetIniPath() : nullptr;
}

void QelFolderListBox::SelectByKey(std::uint64_t key) {
    SetCurSel(QelFolderSource::FindKey(*this, key));
}

void QelFolderListBox::SelectByPath(const Chaine& path) {
    SetCurSel(QelFolderSource::FindPath(*this, path));
}

void QelFolderListBox::OnTimer(UINT_PTR id) {
    CListBox::OnTimer(id);
    if (m_source.IsTimer(id) && m_source.HasChanged()) {
        Fill();
    }
}
