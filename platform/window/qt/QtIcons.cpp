#include "platform/window/qt/QtIcons.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStyle>
#include <map>
#include <string>

#include "foundation/QelPath.h"
#include "foundation/QelResources.h"
#include "platform/window/qt/QtText.h"

namespace QtIcons {

namespace {

QIcon ResourceIcon(UINT id) {
    static std::map<UINT, QIcon> cache;
    auto it = cache.find(id);
    if (it != cache.end()) {
        return it->second;
    }
    QIcon icon;
    const std::string_view data = QelResources::Data("icons/" + std::to_string(id) + ".png");
    QPixmap pixmap;
    if (!data.empty() && pixmap.loadFromData(reinterpret_cast<const uchar*>(data.data()),
                                             static_cast<uint>(data.size()), "PNG")) {
        icon = QIcon(pixmap);
    }
    cache.emplace(id, icon);
    return icon;
}

QIcon ThemeIcon(const QString& name, const QString& generic, QStyle::StandardPixmap fallback) {
    if (QIcon::themeName().isEmpty()) {
        // Without a desktop session no theme is set; the freedesktop default theme still exists.
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) {
        icon = QIcon::fromTheme(generic);
    }
    if (icon.isNull()) {
        icon = QApplication::style()->standardIcon(fallback);
    }
    return icon;
}

}  // namespace

QString MimeTypeOf(const Chaine& path) {
    const QString name = QtText::ToQ(QelPath::FileName(path));
    return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
}

QIcon ToQIcon(const QelIcon& icon) {
    switch (icon.GetKind()) {
        case QelIcon::Kind::kResource:
            return ResourceIcon(icon.GetResourceId());
        case QelIcon::Kind::kFileType: {
            const QMimeType type = QMimeDatabase().mimeTypeForFile(
                QtText::ToQ(QelPath::FileName(icon.GetPath())), QMimeDatabase::MatchExtension);
            return ThemeIcon(type.iconName(), type.genericIconName(), QStyle::SP_FileIcon);
        }
        case QelIcon::Kind::kExecutable: {
            const QIcon own = QApplication::windowIcon();
            return own.isNull()
                       ? ThemeIcon(QStringLiteral("application-x-executable"),
                                   QStringLiteral("application-x-executable"), QStyle::SP_ComputerIcon)
                       : own;
        }
        case QelIcon::Kind::kNone:
            break;
    }
    return QIcon();
}

}  // namespace QtIcons
