#pragma once
// A reference to an icon picture, resolved by the backend that draws it: one of the library's
// icon resources (resources/icons/<id>.png), the desktop's icon for the type of a file, or the
// icon of the running program. Holds no pixels, so models and headless tests can compare icons.

#include "foundation/Chaine.h"
#include "platform/window/WinTypes.h"

class QelIcon {
public:
    enum class Kind { kNone, kResource, kFileType, kExecutable };

    QelIcon() = default;
    static QelIcon Resource(UINT id);
    // The small icon of the file's type, from the name alone (its extension decides), as the
    // shell gives it for a file that need not exist.
    static QelIcon FileType(const Chaine& path);
    static QelIcon Executable();

    Kind GetKind() const { return m_kind; }
    bool IsNull() const { return m_kind == Kind::kNone; }
    UINT GetResourceId() const { return m_id; }
    const Chaine& GetPath() const { return m_path; }  // for kFileType

    friend bool operator==(const QelIcon& a, const QelIcon& b) {
        return a.m_kind == b.m_kind && a.m_id == b.m_id && a.m_path == b.m_path;
    }

private:
    Kind m_kind = Kind::kNone;
    UINT m_id = 0;
    Chaine m_path;
};
