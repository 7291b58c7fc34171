#include "platform/window/QelIcon.h"

QelIcon QelIcon::Resource(UINT id) {
    QelIcon icon;
    icon.m_kind = Kind::kResource;
    icon.m_id = id;
    return icon;
}

QelIcon QelIcon::FileType(const Chaine& path) {
    QelIcon icon;
    icon.m_kind = Kind::kFileType;
    icon.m_path = path;
    return icon;
}

QelIcon QelIcon::Executable() {
    QelIcon icon;
    icon.m_kind = Kind::kExecutable;
    return icon;
}
