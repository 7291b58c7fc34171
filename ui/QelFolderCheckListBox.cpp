#include "ui/QelFolderCheckListBox.h"

#include "catalogue/QelDynFolders.h"
#include "platform/window/CImageList.h"

QelFolderCheckListBox::QelFolderCheckListBox() = default;

QelFolderCheckListBox::~QelFolderCheckListBox() = default;

void QelFolderCheckListBox::Fill() {
    SetRedraw(false);
    if (!m_source.IsTimerRunning()) {
        SetImageList(&CImageList::SystemSmall());
    }
    const QelFoldersArray::CSortedSnapshot sorted = m_source.Take();
    const Entry* remembered = QelFolderSource::SelectedEntry(*this);
    ResetContent();
    for (unsigned i = 0; i < sorted.Size(); ++i) {
        Entry* entry = sorted[i];
        if (!m_source.IsListed(*entry)) {
            continue;
        }
        const char* path = entry->Folder().GetIniPath();
        const int index = AddString(entry->RaisonSociale(), CImageList::SystemSmallIndexOf(path));
        if (index < 0) {
            continue;
        }
        SetItemDataPtr(index, entry);
        if (entry == remembered) {
            SetCurSel(index);
        }
    }
    const Paths ticked = m_ticked;
    Select(ticked);
    m_source.Keep(*this);
    SetRedraw(true);
    EnableWindow(GetCount() > 0);
    Invalidate(true);
}

PUniqueT<std::uint64_t> QelFolderCheckListBox::GetSelectedKeys() const {
    PUniqueT<std::uint64_t> keys;
    for (int i = 0; i < GetCount(); ++i) {
        const Entry* entry = QelFolderSource::EntryAt(*this, i);
        if (entry != nullptr && GetCheck(i) == BST_CHECKED) {
            keys.Add(entry->Key());
        }
    }
    return keys;
}

QelFolderCheckListBox::Paths QelFolderCheckListBox::GetSelectedPaths() const {
    Paths paths;
    for (int i = 0; i < GetCount(); ++i) {
        const Entry* entry = QelFolderSource::EntryAt(*this, i);
        if (entry != nullptr && GetCheck(i) == BST_CHECKED) {
            paths.Add(Chaine(entry->Folder().GetIniPath()));
        }
    }
    return paths;
}

void QelFolderCheckListBox::Select(const Paths& paths) {
    Paths left = paths;
    m_ticked.RemoveAll();
    for (int i = 0; i < GetCount(); ++i) {
        const Entry* entry = QelFolderSource::EntryAt(*this, i);
        const bool tick = entry != nullptr && paths.Contains(Chaine(entry->Folder().GetIniPath()));
        SetCheck(i, tick ? BST_CHECKED : BST_UNCHECKED);
        if (tick) {
            const Chaine path(entry->Folder().GetIniPath());
            m_ticked.Add(path);
            left.Remove(path);
        }
    }
    m_ticked.Add(left);
}

void QelFolderCheckListBox::Select(const PUniqueT<std::uint64_t>& keys) {
    PUniqueT<std::uint64_t> left = keys;
    m_ticked.RemoveAll();
    for (int i = 0; i < GetCount(); ++i) {
        const Entry* entry = QelFolderSource::EntryAt(*this, i);
        const std::uint64_t key = entry != nullptr ? entry->Key() : 0;
        const bool tick = entry != nullptr && keys.Contains(key);
        SetCheck(i, tick ? BST_CHECKED : BST_UNCHECKED);
        if (tick) {
            m_ticked.Add(Chaine(entry->Folder().GetIniPath()));
            left.Remove(key);
        }
    }
    for (const std::uint64_t key : left) {
        const QelFoldersArray::CSnapshot found = m_source.Catalogue().Get(key);
        for (unsigned j = 0; j < found.Size(); ++j) {
            m_ticked.Add(Chaine(found[j]->Folder().GetIniPath()));
        }
    }
}
