#include "outside/qelcomctrl/CIconComboEx.h"

CIconComboEx::CIconComboEx() {
    SetImageList(&m_icons);
}

int CIconComboEx::AddString(const Chaine& text, const QelIcon& icon) {
    // Icons are references, so items with the same icon share one image: refills of a long
    // list do not grow the image list.
    int image = -1;
    if (!icon.IsNull()) {
        image = m_icons.IndexOf(icon);
        if (image < 0) {
            image = m_icons.Add(icon);
        }
    }
    return InsertItem(-1, text, image);
}

int CIconComboEx::AddString(const Chaine& text, UINT iconId) {
    return AddString(text, QelIcon::Resource(iconId));
}
