#pragma once
// QelIconCheckListBox: a check-list box whose items carry an image of an image list.

#include "platform/window/CCheckListBox.h"
#include "platform/window/CImageList.h"

class QelIconCheckListBox : public CCheckListBox {
public:
    CImageList* SetImageList(CImageList* images);  // the previous list; not owned
    CImageList* GetImageList() const { return m_images; }
    // The new index (sorted when the style says so), or LB_ERR.
    int AddString(const Chaine& text, int image);
    using CListBox::AddString;
    // The icon of an item (null without image list or image).
    QelIcon GetItemIcon(int index) const override;

private:
    CImageList* m_images = nullptr;
};
