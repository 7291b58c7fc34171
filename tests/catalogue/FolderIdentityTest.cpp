// The identity of a folder: every spelling of one folder on disk is one entry of a catalogue,
// and two folders whose names differ only in case are two.

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/QelFolderIdentity.h"
#include "catalogue/QelFoldersArray.h"
#include "catalogue/QelFoldersBrowser.h"
#include "catalogue/QelFoldersMRU.h"
#include "folder/QelFolder.h"
#include "outside/qeltools/QelRegKey.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace {

using Entry = QelFoldersArray::Entry;

class FolderIdentityTest : public CatalogueFixture {
protected:
    FolderIdentityTest() {
        m_acme = Build(FoldersDir(), "Acme");
        m_lower = BuildBeside("acme");
        m_beta = Build(FoldersDir(), "Beta");
    }
    // A folder whose name differs from an existing one only in case (the library's own
    // directory creation would find the existing one): built under another name, then renamed.
    Chaine BuildBeside(const std::string& name) {
        Build(FoldersDir(), "Other");
        const std::filesystem::path folders = m_temp.Path() / "folders";
        std::filesystem::rename(folders / "Other" / "Other.qel", folders / "Other" / (name + ".qel"));
        std::filesystem::rename(folders / "Other", folders / name);
        return FoldersDir() + "/" + name.c_str() + "/" + name.c_str() + ".qel";
    }
    // The folders directory in the family's form, with "\" between its components.
    Chaine Backslashed(const char* relative) const {
        Chaine path = FoldersDir() + "/" + relative;
        path.Replace('/', '\\');
        return path;
    }

    // The entry of a path in m_catalogue, without a reference held.
    Entry* Add(const Chaine& path) {
        Entry* entry = m_catalogue.AddEntry(QelFolder(path));
        entry->Release();
        return entry;
    }

    Chaine m_acme, m_lower, m_beta;
    QelFoldersArray m_catalogue{Apps(), true, ""};
};

TEST_F(FolderIdentityTest, SpellingsOfOneFolderGiveOneIdentity) {
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(m_temp.Path());
    std::filesystem::create_directory(m_temp.Path() / "elsewhere");
    std::filesystem::create_directory_symlink(m_temp.Path() / "folders" / "Beta", m_temp.Path() / "link");
    std::filesystem::create_symlink(m_temp.Path() / "folders" / "Beta" / "Beta.qel",
                                    m_temp.Path() / "alias.qel");
    const std::string beta = QelFolderIdentity::Of(m_beta);
    const std::string folders = std::filesystem::canonical(m_temp.Path() / "folders").string();
    struct Case {
        Chaine path;
        std::string identity;
    };
    const std::vector<Case> cases = {
        {Backslashed("Beta\\Beta.qel"), beta},
        {FoldersDir() + "/./Beta//Beta.qel", beta},
        {FoldersDir() + "/Acme/../Beta/Beta.qel", beta},
        {FoldersDir() + "/missing/../Beta/Beta.qel", beta},
        {FoldersDir() + "/Beta/Beta.qel/", beta},
        {FoldersDir() + "/BETA/beta.QEL", beta},  // found ignoring case: only Beta exists
        {"folders/Beta/Beta.qel", beta},          // relative to the current directory
        {Chaine(m_temp.Family("link/Beta.qel")), beta},
        {Chaine(m_temp.Family("alias.qel")), beta},  // a link to the descriptor itself
        {FoldersDir() + "/Acme/Acme.qel", QelFolderIdentity::Of(m_acme)},
        {FoldersDir() + "/acme/acme.qel", QelFolderIdentity::Of(m_lower)},
        // Missing components stay as written, with "." and ".." applied.
        {FoldersDir() + "/Gone/./x/../Gone.qel", folders + "/Gone/Gone.qel"},
        {"C:\\Data\\Acme\\Acme.qel", "C:/Data/Acme/Acme.qel"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QelFolderIdentity::Of(c.path), c.identity) << c.path.ToUtf8();
    }
    {
        // A walk that remembers the directories it resolved (twice: from the disk, then from
        // the memo) gives the same identities.
        const QelFolderIdentity::DirectoryMemo memo;
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases) {
                EXPECT_EQ(QelFolderIdentity::Of(c.path), c.identity) << round << " " << c.path.ToUtf8();
            }
        }
        // Paths that a walk's listing notes, in any spelling, with as many components known to
        // be no links (a ".." among them makes the note worthless, not wrong).
        const std::string dir = (m_temp.Path() / "folders").string();
        const std::string acme = QelFolderIdentity::Of(m_acme);
        m_temp.Write("folders/Beta/notes.txt", "");  // another name in a directory noted
        const std::string notes = std::filesystem::canonical(dir + "/Beta/notes.txt").string();
        const struct {
            std::string listed;
            std::size_t plain;
            const std::string& identity;
        } listings[] = {
            {dir + "/Beta/Beta.qel", 2, beta},         {dir + "//Beta//Beta.qel/", 2, beta},
            {dir + "/Acme/../Beta/Beta.qel", 2, beta}, {dir + "/Acme/../Beta/Beta.qel", 3, beta},
            {dir + "/Acme/Acme.qel", 1, acme},         {dir + "/Beta/Beta.qel", 9, beta},
        };
        for (const auto& l : listings) {
            QelFolderIdentity::DirectoryMemo::NoteListed(l.listed, l.plain);
            EXPECT_EQ(QelFolderIdentity::Of(Chaine(l.listed.c_str())), l.identity)
                << l.listed << " " << l.plain;
            EXPECT_EQ(QelFolderIdentity::Of(m_beta), beta);
            EXPECT_EQ(QelFolderIdentity::Of(m_acme), acme);
            EXPECT_EQ(QelFolderIdentity::Of(FoldersDir() + "/Beta/notes.txt"), notes);
        }
    }
    EXPECT_NE(QelFolderIdentity::Of(m_acme), QelFolderIdentity::Of(m_lower));
    EXPECT_TRUE(QelFolderIdentity::Resolve(m_beta).onDisk);
    EXPECT_FALSE(QelFolderIdentity::Resolve(FoldersDir() + "/Gone/Gone.qel").onDisk);
    std::filesystem::current_path(cwd);
}

TEST_F(FolderIdentityTest, CatalogueHoldsOneEntryPerFolder) {
    Entry* acme = Add(m_acme);
    Entry* lower = Add(m_lower);
    EXPECT_NE(acme, lower);
    EXPECT_EQ(Add(Backslashed("Acme\\Acme.qel")), acme);
    EXPECT_EQ(Add(FoldersDir() + "/./acme/../Acme/Acme.qel"), acme);
    EXPECT_EQ(Add(FoldersDir() + "/acme/acme.qel"), lower);
    EXPECT_EQ(m_catalogue.Count(), 2);
    EXPECT_EQ(m_catalogue.Get(Backslashed("acme\\acme.qel")).Size(), 1u);
    EXPECT_EQ(m_catalogue.Get(Backslashed("acme\\acme.qel"))[0], lower);

    // A folder removed from disk is still found by the path it had, and by another case of it.
    Entry* beta = Add(m_beta);
    std::filesystem::remove_all(m_temp.Path() / "folders" / "Beta");
    ASSERT_EQ(m_catalogue.Get(m_beta).Size(), 1u);
    EXPECT_EQ(m_catalogue.Get(m_beta)[0], beta);
    EXPECT_TRUE(m_catalogue.Exist(FoldersDir() + "/BETA/BETA.qel"));
    EXPECT_EQ(Add(FoldersDir() + "/BETA/BETA.qel"), beta);
    EXPECT_EQ(m_catalogue.Count(), 3);
}

// A recent folder on a share that is mounted later: its entry, made while the folder was not on
// disk, becomes that of the folder once it is found, under any case of its spelling.
TEST_F(FolderIdentityTest, AnEntryMadeBeforeItsFolderExistedIsTheFolderOnceFound) {
    Entry* early = Add(FoldersDir() + "/GAMMA/gamma.qel");
    const Chaine found = Build(FoldersDir(), "Gamma");
    EXPECT_EQ(Add(found), early);
    EXPECT_EQ(early->Identity(), QelFolderIdentity::Of(found));
    EXPECT_EQ(m_catalogue.Count(), 1);
    // Taken over once: a second folder of that name in another case is another entry.
    EXPECT_NE(Add(BuildBeside("gamma")), early);
    EXPECT_EQ(Add(found), early);
    EXPECT_EQ(m_catalogue.Count(), 2);
}

TEST_F(FolderIdentityTest, RecentListAndDiscoveryMeetOnOneEntryPerFolder) {
    // Stored by earlier versions in the Windows spelling, or in the other case of a folder
    // that exists in one case only.
    const QelRegKey key("FoldersMRU\\Alpha", HKEY_QEL_ROOT);
    QelRegKey("00000", key)["Path"].SetExpandSZ(Backslashed("Beta\\Beta.qel"));
    QelRegKey("00001", key)["Path"].SetExpandSZ(FoldersDir() + "/acme/acme.qel");
    QelRegKey("00002", key)["Path"].SetExpandSZ(FoldersDir() + "/ACME/../Acme/Acme.qel");

    QelFoldersArray catalogue(Apps(), true, "");
    QelFoldersMRU("Alpha").Load(catalogue, true);
    EXPECT_EQ(catalogue.Count(), 3);
    QelFoldersBrowser().Discover(catalogue);
    EXPECT_EQ(catalogue.Count(), 3);  // the three folders, each once

    const QelFoldersArray::CSnapshot items = catalogue.Items(0, "");
    for (unsigned i = 0; i < items.Size(); ++i) {
        EXPECT_TRUE(items[i]->IsInMRU());
        EXPECT_TRUE(items[i]->CheckPath(false)) << items[i]->Folder().GetIniPath();
    }
    EXPECT_EQ(items[1]->Identity(), QelFolderIdentity::Of(m_lower));
    EXPECT_EQ(items[2]->Identity(), QelFolderIdentity::Of(m_acme));
}

// Discovery takes what its listing showed (no links below the root) instead of looking at each
// folder again: the identities stay those of the disk, through a root that is a link and a
// descriptor that is one.
TEST_F(FolderIdentityTest, DiscoveryGivesTheIdentitiesOfTheDiskThroughLinks) {
    const std::filesystem::path folders = m_temp.Path() / "folders";
    std::filesystem::create_directory(folders / "Alias");
    std::filesystem::create_symlink(folders / "Beta" / "Beta.qel", folders / "Alias" / "Alias.qel");
    std::filesystem::create_directory_symlink(folders, m_temp.Path() / "roots");
    setenv("QEL_FOLDERS_DIR", m_temp.Family("roots").ToUtf8().c_str(), 1);

    QelFoldersArray catalogue(Apps(), true, "");
    QelFoldersBrowser().Discover(catalogue);
    const QelFoldersArray::CSnapshot items = catalogue.Items(0, "");
    ASSERT_EQ(items.Size(), 3u);  // Acme, acme and Beta; Alias is Beta
    for (unsigned i = 0; i < items.Size(); ++i) {
        const Chaine path = items[i]->Folder().GetIniPath();
        EXPECT_EQ(items[i]->Identity(), QelFolderIdentity::Of(path)) << path.ToUtf8();
        EXPECT_EQ(items[i]->Identity().rfind(std::filesystem::canonical(folders).string(), 0), 0u);
    }
}

}  // namespace
