#include "outside/qelcomctrl/CIconComboEx.h"

CIconComboEx::CIconComboEx() {
    SetImageList(&m_icons);
}

int CIconComboEx::AddString(const Chaine& text, const QelIcon& icon) {
    const int image = icon.IsNull() ? -1 : m_icons.Add(icon);
    return InsertItem(-1, text, image);
}

int CIconComboEx::AddString(const Chaine& text, UINT iconId) {
    return AddString(text, QelIcon::Resource(iconId));
}
