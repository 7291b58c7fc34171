#include "catalogue/QelFoldersArrayApplications.h"

namespace {
const Chaine& EmptyText() {
    static const Chaine empty;
    return empty;
}
}  // namespace

QelFoldersArray::CApplications::CAppInfos::CAppInfos(const Chaine& shortName, const Chaine& fileExtension,
                                                     const Chaine& description)
    : m_shortName(shortName),
      m_fileExtension(fileExtension.StartsWith(".") ? fileExtension.Mid(1) : fileExtension),
      m_description(description) {}

void QelFoldersArray::CApplications::Add(const Chaine& shortName, const Chaine& fileExtension,
                                         const Chaine& description) {
    m_apps.Add(CAppInfos(shortName, fileExtension, description));
}

const QelFoldersArray::CApplications::CAppInfos* QelFoldersArray::CApplications::ByExtension(
    const Chaine& fileExtension) const {
    for (const CAppInfos& app : m_apps) {
        if (app.FileExtension().EqualsNoCase(fileExtension.View())) {
            return &app;
        }
    }
    return nullptr;
}

const QelFoldersArray::CApplications::CAppInfos* QelFoldersArray::CApplications::ByShortName(
    const Chaine& shortName) const {
    for (const CAppInfos& app : m_apps) {
        if (app.ShortName().EqualsNoCase(shortName.View())) {
            return &app;
        }
    }
    return nullptr;
}

const Chaine& QelFoldersArray::CApplications::ShortName(const Chaine& fileExtension) const {
    const CAppInfos* app = ByExtension(fileExtension);
    return app != nullptr ? app->ShortName() : EmptyText();
}

const Chaine& QelFoldersArray::CApplications::FileExtension(const Chaine& shortName) const {
    const CAppInfos* app = ByShortName(shortName);
    return app != nullptr ? app->FileExtension() : EmptyText();
}

const Chaine& QelFoldersArray::CApplications::Description(const Chaine& shortName) const {
    const CAppInfos* app = ByShortName(shortName);
    return app != nullptr ? app->Description() : EmptyText();
}

bool QelFoldersArray::CApplications::ExistApp(const Chaine& shortName) const {
    return ByShortName(shortName) != nullptr;
}

bool QelFoldersArray::CApplications::ExistFileExtension(const Chaine& fileExtension) const {
    return ByExtension(fileExtension) != nullptr;
}
