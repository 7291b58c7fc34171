#include "platform/window/CComboBoxEx.h"

CImageList* CComboBoxEx::SetImageList(CImageList* images) {
    CImageList* previous = m_images;
    m_images = images;
    Changed(Change::kItems);
    return previous;
}

int CComboBoxEx::InsertItem(int index, const Chaine& text, int image, DWORD_PTR data) {
    ListItem item{text, data};
    item.image = image;
    return PlaceItem(index, std::move(item));
}

int CComboBoxEx::DeleteItem(int index) {
    return DeleteString(index);
}

void CComboBoxEx::ResetItems() {
    ResetContent();
}

QelIcon CComboBoxEx::GetItemIcon(int index) const {
    const ListItem* item = Items().At(index);
    if (item == nullptr) {
        return QelIcon();
    }
    if (!item->icon.IsNull() || m_images == nullptr) {
        return item->icon;
    }
    return m_images->GetIcon(item->image);
}
