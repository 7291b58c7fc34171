#include "outside/qelcomctrl/QelIconCheckListBox.h"

CImageList* QelIconCheckListBox::SetImageList(CImageList* images) {
    CImageList* previous = m_images;
    m_images = images;
    Changed(Change::kItems);
    return previous;
}

int QelIconCheckListBox::AddString(const Chaine& text, int image) {
    ListItem item(text);
    item.image = image;
    return AddItem(std::move(item));
}

QelIcon QelIconCheckListBox::GetItemIcon(int index) const {
    const ListItem* item = Items().At(index);
    if (item == nullptr || m_images == nullptr) {
        return QelIcon();
    }
    return m_images->GetIcon(item->image);
}
