#include <gtest/gtest.h>

#include <cstdlib>

#include "outside/qelcomdlg/CRestrictedAccessDlg.h"
#include "outside/qelcomdlg/CanEnterRestrictedAccess.h"
#include "outside/qeltools/MaintenancePassword.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "support/ScratchRegistry.h"

namespace {

const ScratchRegistry kRegistry;
constexpr const char* kPurpose = "ResetFolderPassword";

class RestrictedAccess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetMaintenancePassword(kPurpose, "")); }
    void TearDown() override { SetMaintenancePassword(kPurpose, ""); }

    static void Type(ScriptedPrompter& user, const char* text) {
        user.ActInDialog([text](CDialog& d) {
            d.GetDlgItem(CRestrictedAccessDlg::kPasswordEdit)->UserSetText(text);
            d.ClickButton(IDOK);
        });
    }

    ScriptedPrompter user;
    ScopedHeadlessBackend backend{user};
};

TEST_F(RestrictedAccess, NothingIsAskedWithoutAMaintenancePassword) {
    EXPECT_FALSE(CanEnterRestrictedAccess(kPurpose, 0, nullptr));
    EXPECT_TRUE(user.History().empty());
}

TEST_F(RestrictedAccess, TheValidPasswordGrantsAfterWrongOnes) {
    ASSERT_TRUE(SetMaintenancePassword(kPurpose, "Support-2026!"));
    Type(user, "support-2026!");
    Type(user, "");
    Type(user, "Support-2026!");
    EXPECT_TRUE(CanEnterRestrictedAccess(kPurpose, 0, nullptr));
    EXPECT_EQ(user.BeepCount(), 2);  // each wrong entry beeps and empties the field
    EXPECT_EQ(user.History().back().dialogId, CRestrictedAccessDlg::kTemplate);
    EXPECT_TRUE(user.AllAnswered());
}

TEST_F(RestrictedAccess, CancelAnotherPurposeOrAReservedValueRefuse) {
    ASSERT_TRUE(SetMaintenancePassword(kPurpose, "Support-2026!"));
    user.ActInDialog([](CDialog& d) {
        d.GetDlgItem(CRestrictedAccessDlg::kPasswordEdit)->UserSetText("Support-2026!");
        d.ClickButton(IDCANCEL);
    });
    EXPECT_FALSE(CanEnterRestrictedAccess(kPurpose, 0, nullptr));
    EXPECT_FALSE(CanEnterRestrictedAccess("LostFolderPassword", 0, nullptr));  // none configured
    EXPECT_FALSE(CanEnterRestrictedAccess(kPurpose, 1, nullptr));
    EXPECT_FALSE(CanEnterRestrictedAccess("", 0, nullptr));
    EXPECT_EQ(user.History().size(), 1u);
}

}  // namespace
