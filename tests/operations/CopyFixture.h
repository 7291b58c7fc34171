#pragma once
// What the copy tests share: a headless backend with a scripted user, the running application's
// identity, folders built on disk, snapshots of trees, and a copy engine whose protected
// members the tests may call.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "foundation/QelAppVariables.h"
#include "operations/QelCopyFolder.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

// The engine with its protected members open to the tests.
class CopyProbe : public QelCopyFolder {
public:
    using QelCopyFolder::GetDestPathName;
    using QelCopyFolder::GetSourceNames;
    using QelCopyFolder::GetSourceObjects;
    using QelCopyFolder::GetSubPath;
    using QelCopyFolder::LockDir;
    using QelCopyFolder::LockFile;
    using QelCopyFolder::LockObject;
    using QelCopyFolder::ReleaseLocks;
    using QelCopyFolder::UnlockDir;
    using QelCopyFolder::UnlockFile;
};

// Every file (relative path -> bytes) and directory (relative path -> "<dir>") below a root.
using Tree = std::map<std::string, std::string>;
Tree Snapshot(const std::filesystem::path& root);
// The native path of a family path.
std::filesystem::path Native(const Chaine& path);
// A [section] key = value read from a descriptor.
Chaine IniValue(const Chaine& descriptor, const char* section, const char* key);

class ChildProcess;

// A child process that holds `path` open through the layer (with `share`) until it goes away;
// null when the child could not open it.
std::unique_ptr<ChildProcess> HoldOpen(const Chaine& path, unsigned share);

class CopyTest : public testing::Test {
protected:
    CopyTest();
    ~CopyTest() override;

    // A folder "dir" of application `application` with descriptor extension `extension`,
    // fiscal years 0 and 2, and a data file in each.
    Chaine Folder(const char* dir, const char* application = "Alpha", const char* extension = "qal",
                  const char* company = "Acme");
    // Folder(dir) with what a name ignoring case or the code page would lose: two files that
    // differ only in case, a name outside Windows-1252 (300000 bytes) and a nested directory.
    Chaine OddFolder(const char* dir);
    // Where a file of Folder("Acme") (relative path) goes at a destination "Beta" of
    // application Beta: descriptor and fiscal-year directories under the destination's names.
    static std::string AtDestination(const std::string& relative);
    // A descriptor path of a folder that does not exist yet.
    Chaine NewDescriptor(const char* dir, const char* extension = "qbe") const;
    // Source descriptor -> destination descriptor, short name Beta.
    bool Run(const Chaine& source, const Chaine& dest, bool move, bool overwrite = false,
             const char* destShort = "Beta");
    std::filesystem::path Dir(const char* dir) const { return m_temp.Path() / dir; }
    // The texts of the message boxes shown.
    std::vector<Chaine> MessageTexts() const;

    TempDir m_temp;
    ScriptedPrompter m_user;
    ScopedHeadlessBackend m_backend{m_user};
    CopyProbe m_copy;
};
