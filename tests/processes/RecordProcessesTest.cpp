// Programs changing different fields of one company record at once: each read-change-save holds
// the record engine's exclusive access, so that both keep their change, and readers meanwhile
// still read the record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "folder/QelFolder.h"
#include "outside/rizar32/CCryptPassword.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"
#include "tests/processes/HelperProcess.h"

namespace {

TEST(RecordProcesses, ARenameAndAPasswordChangeAtOnceBothStay) {
    TempDir temp;
    TestFolders::FolderSpec spec;
    spec.directory = temp.Family("Acme");
    spec.password = "old";
    std::string error;
    const Chaine descriptor = TestFolders::Build(spec, &error);
    ASSERT_FALSE(descriptor.IsEmpty()) << error;
    const std::string native = (temp.Path() / "Acme/Acme.qel").string();

    constexpr int kCalls = 150;
    HelperProcess renamer(HelperProgram(), {"--together", "rename", native, std::to_string(kCalls)});
    HelperProcess setter(HelperProgram(), {"--together", "password", native, "new", std::to_string(kCalls)});
    renamer.Send("go");
    setter.Send("go");
    // Meanwhile: every read works, the name only moves forward (only the renamer writes names)
    // and the new password, once there, stays (only the setter writes passwords).
    const QelFolder folder(descriptor);
    int failedReads = 0;
    int lastName = -1;
    bool newPassword = false;
    for (int i = 0; i < 300; ++i) {
        Chaine name;
        CCryptPassword password;
        if (folder.GetRaisonSociale(name) == 0 || folder.GetPassword(password) == 0) {
            ++failedReads;
            continue;
        }
        const int n = name.Left(5) == Chaine("Name ") ? std::atoi(name.c_str() + 5) : -1;
        EXPECT_GE(n, lastName) << "a name came back";
        lastName = std::max(lastName, n);
        if (newPassword) {
            EXPECT_TRUE(password.Is("new")) << "the old password came back";
        }
        newPassword = newPassword || password.Is("new");
    }
    EXPECT_EQ(renamer.ReadLine(), std::to_string(kCalls));
    EXPECT_EQ(setter.ReadLine(), std::to_string(kCalls));
    EXPECT_EQ(renamer.Wait(), 0);
    EXPECT_EQ(setter.Wait(), 0);
    EXPECT_EQ(failedReads, 0);

    Chaine name;
    ASSERT_TRUE(folder.GetRaisonSociale(name));
    EXPECT_EQ(name, Chaine::Format("Name %d", kCalls - 1));
    CCryptPassword password;
    ASSERT_TRUE(folder.GetPassword(password));
    EXPECT_TRUE(password.Is("new")) << "the password deciphers with the last name";
}

}  // namespace
