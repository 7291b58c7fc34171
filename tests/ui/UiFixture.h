#pragma once
// The surroundings of a folder-control test: the catalogue test's directories and registry, the
// headless window backend with a scripted user, an owner window that records notifications, and
// the catalogue of Alpha registered (its thread suspended, so only the test changes it).

#include "catalogue/QelDynFolders.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/RecordingOwner.h"

class UiFixture : public CatalogueFixture {
protected:
    UiFixture();
    ~UiFixture() override;

    // Builds folder <folders>/<directory> for the company and puts it in the catalogue, read
    // from disk: its descriptor path.
    Chaine Add(const char* directory, const char* company, TestFolders::FolderSpec spec = {});
    // The catalogue entry of a descriptor.
    QelFoldersArray::Entry* EntryOf(const Chaine& descriptor) const;
    // Removes the folder from disk and lets the catalogue notice, as its thread would.
    void RemoveFromDisk(const Chaine& descriptor);
    // One period of the controls' timer.
    void Tick() { backend->Advance(500); }

    ScriptedPrompter user;
    ScopedHeadlessBackend backend{user};
    RecordingOwner owner;
    QelDynFolders* catalogue = nullptr;
};
