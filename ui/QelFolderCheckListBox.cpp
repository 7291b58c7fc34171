#include "ui/QelFolderCheckListBox.h"

#include "catalogue/QelDynFolders.h"
#include "catalogue/QelFolderIdentity.h"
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
    KeepShownTicks();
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
        SetItemTip(index, QelFolderSource::TipOf(*entry));
        if (entry == remembered) {
            SetCurSel(index);
        }
    }
    ShowTicks();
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

void QelFolderCheckListBox::KeepShownTicks() {
    for (int i = 0; i < GetCount(); ++i) {
        if (const Entry* entry = QelFolderSource::EntryAt(*this, i)) {
            if (GetCheck(i) == BST_CHECKED) {
                m_ticked.insert(entry->Identity());
            } else {
                m_ticked.erase(entry->Identity());
            }
        }
    }
}

void QelFolderCheckListBox::ShowTicks() {
    for (int i = 0; i < GetCount(); ++i) {
        const Entry* entry = QelFolderSource::EntryAt(*this, i);
        SetCheck(i, entry != nullptr && m_ticked.contains(entry->Identity()) ? BST_CHECKED : BST_UNCHECKED);
    }
}

void QelFolderCheckListBox::Select(const Paths& paths) {
    m_ticked.clear();
    for (const Chaine& path : paths) {
        m_ticked.insert(QelFolderIdentity::Of(path));
    }
    ShowTicks();
}

void QelFolderCheckListBox::Select(const PUniqueT<std::uint64_t>& keys) {
    m_ticked.clear();
    for (const std::uint64_t key : keys) {
        const QelFoldersArray::CSnapshot found = m_source.Catalogue().Get(key);
        for (unsigned j = 0; j < found.Size(); ++j) {
            m_ticked.insert(found[j]->Identity());
        }
    }
    ShowTicks();
}
