#pragma once
// Icons of the Qt backend: the library's icon resources (resources/icons/<id>.png) and the
// desktop's icon for a file's type (its MIME type, from the name, in the icon theme).

#include <QIcon>

#include "platform/window/QelIcon.h"

namespace QtIcons {

// A null QIcon for a null reference or a missing picture.
QIcon ToQIcon(const QelIcon& icon);
// The MIME type that the file's name gives (application/octet-stream when the name tells
// nothing).
QString MimeTypeOf(const Chaine& path);

}  // namespace QtIcons
