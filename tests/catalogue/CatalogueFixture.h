#pragma once
// The surroundings of a catalogue test: a registry file, special directories and the running
// application's identity, all in a temporary directory, and folders built there on demand.

#include <gtest/gtest.h>

#include "catalogue/QelFoldersArray.h"
#include "foundation/Chaine.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

class CatalogueFixture : public ::testing::Test {
protected:
    CatalogueFixture();
    ~CatalogueFixture() override;

    // The applications Alpha (qel) and, with two, also Beta (abc).
    static QelFoldersArray::CApplications Apps(bool two = false);
    // A folder <dir>/<name>/<name>.<ext> built with the other fields of `layout`; fails the test when
    // it cannot be built.
    Chaine Build(const Chaine& dir, const Chaine& name, TestFolders::FolderSpec layout = {});

    Chaine DemoDir() const { return m_temp.Family("demo"); }
    Chaine FoldersDir() const { return m_temp.Family("folders"); }
    Chaine DicoDir() const { return m_temp.Family("dico"); }
    Chaine Data(const char* relative) const { return m_temp.Family(relative); }

    TempDir m_temp;
};
