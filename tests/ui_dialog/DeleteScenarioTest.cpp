// DeleteScenario: restricted access, the folder chosen in the open-folder dialog, [Scenario]
// removed, and the message that tells the outcome.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "outside/qeltools/MaintenancePassword.h"
#include "outside/rizar32/QelIniFile.h"
#include "platform/QelFile.h"
#include "platform/window/CFileDialog.h"
#include "tests/ui/UiFixture.h"
#include "ui/DeleteScenario.h"

namespace {

constexpr const char* kPurpose = "ResetFolderPassword";

class DeleteScenarioTest : public UiFixture {
protected:
    DeleteScenarioTest() {
        EXPECT_TRUE(SetMaintenancePassword(kPurpose, "maint"));
        descriptor = Add("S", "Scenario SA");
        QelIniFile ini;
        EXPECT_TRUE(ini.Open(descriptor, false));
        ini.WritePrivateProfileStringA("Scenario", "OPT1", "2");
        EXPECT_TRUE(ini.Close());
    }
    ~DeleteScenarioTest() override { SetMaintenancePassword(kPurpose, ""); }

    static bool HasScenario(const Chaine& path) {
        QelIniFile ini;
        return ini.Open(path, true) && ini.SectionExist("Scenario");
    }
    // The user's answers: the maintenance password, then the folder (nothing more when null).
    void Answer(const char* password, const char* folder) {
        user.ActInDialog([password](CDialog& d) {
            d.GetDlgItem(29003)->UserSetText(password);
            d.ClickButton(IDOK);
        });
        if (folder != nullptr) {
            user.ActInDialog([folder](CDialog& d) {
                static_cast<CFileDialog&>(d).UserSetFileName(folder);
                d.ClickButton(IDOK);
            });
        }
    }

    Chaine descriptor;
};

TEST_F(DeleteScenarioTest, RemovesTheSectionAndSaysTheFolderOpensWithEveryVersion) {
    ASSERT_TRUE(HasScenario(descriptor));
    Answer("maint", descriptor);
    DeleteScenario("qel");
    EXPECT_FALSE(HasScenario(descriptor));
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, Chaine::Load(64415));
    EXPECT_EQ(user.Messages()[0].type, MB_OK | MB_ICONINFORMATION);

    // Without the section there is nothing to remove: success again.
    user.Clear();
    Answer("maint", descriptor);
    DeleteScenario("qel");
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, Chaine::Load(64415));
}

TEST_F(DeleteScenarioTest, AFolderHeldOpenIsLeftAsItWasWithTheFailureMessage) {
    QelFile held;
    ASSERT_TRUE(
        held.Open(descriptor, QelFile::GenericRead, QelFile::ShareNone, QelFile::Disposition::OpenExisting));
    Answer("maint", descriptor);
    DeleteScenario("qel");
    held.Close();
    EXPECT_TRUE(HasScenario(descriptor));
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, Chaine::Load(64412));
    EXPECT_EQ(user.Messages()[0].type, MB_OK | MB_ICONERROR);
}

TEST_F(DeleteScenarioTest, RefusedAccessOrACancelledDialogChangesAndShowsNothing) {
    const std::function<void()> refusals[] = {
        [&] { user.ActInDialog([](CDialog& d) { d.ClickButton(IDCANCEL); }); },
        [&] {
            Answer("maint", nullptr);
            user.ActInDialog([](CDialog& d) { d.ClickButton(IDCANCEL); });
        },
    };
    for (const auto& refuse : refusals) {
        user.Clear();
        refuse();
        DeleteScenario("qel");
        EXPECT_TRUE(HasScenario(descriptor));
        EXPECT_TRUE(user.Messages().empty());
        EXPECT_TRUE(user.QueueEmpty());
    }
}

}  // namespace
