#include "tests/ui/UiFixture.h"

#include <filesystem>

#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "platform/NativePath.h"
#include "platform/window/WindowStyle.h"

UiFixture::UiFixture() {
    owner.Create(Style::kVisible, CRect{0, 0, 300, 200}, nullptr, 1);
    QelDynFolders::SetDefaultParams("Alpha", "qel", Chaine::FromUtf8("Alpha Comptabilité"), true, "");
    catalogue = &QelDynFolders::Default("Alpha");
}

UiFixture::~UiFixture() {
    QelDynFolders::DeleteDefaults();
}

Chaine UiFixture::Add(const char* directory, const char* company, TestFolders::FolderSpec spec) {
    spec.raisonSociale = Chaine::FromUtf8(company);
    const Chaine descriptor = Build(FoldersDir(), directory, spec);
    catalogue->SetMRU(QelFolder(descriptor), -1);
    return descriptor;
}

QelFoldersArray::Entry* UiFixture::EntryOf(const Chaine& descriptor) const {
    const QelFoldersArray::CSnapshot found = catalogue->Get(descriptor);
    return found.Size() > 0 ? found[0] : nullptr;
}

void UiFixture::RemoveFromDisk(const Chaine& descriptor) {
    std::filesystem::remove_all(NativePath::ToNative(QelPath::DirectoryPart(descriptor)));
    EntryOf(descriptor)->CheckPath(false);
}
