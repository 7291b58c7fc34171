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
        SetItemTip(index, QelFolderSource::TipOf(*entry));
        if (entry == remembered) {
            SetCurSel(index);
        }
    }
    m_source.Keep(*this);
    SetRedraw(true);
    EnableWindow(GetCount() > 0);
    Invalidate(true);
}

const QelFoldersArray::Entry* QelFolderListBox::GetSelected() const {
    return QelFolderSource::SelectedEntry(*this);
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
