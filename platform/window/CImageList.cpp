#include "platform/window/CImageList.h"

#include <map>
#include <string>

#include "foundation/QelPath.h"

int CImageList::Add(const QelIcon& icon) {
    m_icons.push_back(icon);
    return GetImageCount() - 1;
}

int CImageList::IndexOf(const QelIcon& icon) const {
    for (int i = 0; i < GetImageCount(); ++i) {
        if (m_icons[static_cast<std::size_t>(i)] == icon) {
            return i;
        }
    }
    return -1;
}

QelIcon CImageList::GetIcon(int index) const {
    return index >= 0 && index < GetImageCount() ? m_icons[index] : QelIcon();
}

CImageList& CImageList::SystemSmall() {
    static CImageList list;
    return list;
}

int CImageList::SystemSmallIndexOf(const Chaine& path) {
    // One picture per file type: the extension, ignoring case, decides.
    static std::map<std::string, int> byType;
    Chaine type = QelPath::Extension(path);
    type.MakeUpper();
    auto it = byType.find(type.Str());
    if (it != byType.end()) {
        return it->second;
    }
    const int index = SystemSmall().Add(QelIcon::FileType(path));
    byType.emplace(type.Str(), index);
    return index;
}
