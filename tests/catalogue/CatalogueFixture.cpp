#include "tests/catalogue/CatalogueFixture.h"

#include <cstdlib>
#include <string>

#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "foundation/QelResources.h"
#include "platform/QelRegistryDatabase.h"

namespace {
const char* const kDirVariables[] = {"QEL_DEMO_FOLDERS_DIR", "QEL_FOLDERS_DIR", "QEL_DICTIONARY_DIR",
                                     "QEL_LEGACY_DIR1",      "QEL_LEGACY_DIR4", "QEL_LEGACY_DIR5"};
}  // namespace

CatalogueFixture::CatalogueFixture() {
    setenv("QEL_REGISTRY", (m_temp.Path() / "registry.sqlite3").c_str(), 1);
    QelRegistryDatabase::Reset();
    setenv("QEL_DEMO_FOLDERS_DIR", DemoDir().ToUtf8().c_str(), 1);
    setenv("QEL_FOLDERS_DIR", FoldersDir().ToUtf8().c_str(), 1);
    setenv("QEL_DICTIONARY_DIR", DicoDir().ToUtf8().c_str(), 1);
    for (const char* legacy : {"QEL_LEGACY_DIR1", "QEL_LEGACY_DIR4", "QEL_LEGACY_DIR5"}) {
        unsetenv(legacy);
    }
    QelResources::SetLanguage(QelResources::kFrench);
    QelAppVariables::Set("App.ShortName", "Alpha");
}

CatalogueFixture::~CatalogueFixture() {
    for (const char* variable : kDirVariables) {
        unsetenv(variable);
    }
    QelRegistryDatabase::Reset();
    unsetenv("QEL_REGISTRY");
}

QelFoldersArray::CApplications CatalogueFixture::Apps(bool two) {
    QelFoldersArray::CApplications apps;
    apps.Add("Alpha", "qel", Chaine::FromUtf8("Alpha Comptabilité"));
    if (two) {
        apps.Add("Beta", ".abc", "Beta Gestion");
    }
    return apps;
}

Chaine CatalogueFixture::Build(const Chaine& dir, const Chaine& name, TestFolders::FolderSpec layout) {
    layout.directory = QelPath::Join(dir, name);
    std::string error;
    const Chaine descriptor = TestFolders::Build(layout, &error);
    EXPECT_FALSE(descriptor.IsEmpty()) << error;
    return descriptor;
}
