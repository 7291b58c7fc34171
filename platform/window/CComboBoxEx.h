#pragma once
// An extended combo box: items with an image index in the control's image list. Never sorted.

#include "platform/window/CComboBox.h"
#include "platform/window/CImageList.h"

class CComboBoxEx : public CComboBox {
public:
    Kind GetKind() const override { return Kind::kComboBoxEx; }

    CImageList* SetImageList(CImageList* images);  // the previous list
    CImageList* GetImageList() const { return m_images; }
    // index -1 appends. The new index, or -1.
    int InsertItem(int index, const Chaine& text, int image, DWORD_PTR data = 0);
    int DeleteItem(int index);  // the remaining count, or CB_ERR
    // Empties the list (the extended combo's reset; same effect as ResetContent).
    void ResetItems();
    QelIcon GetItemIcon(int index) const override;

private:
    CImageList* m_images = nullptr;
};
