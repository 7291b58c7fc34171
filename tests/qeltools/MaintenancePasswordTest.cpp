#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>

#include "outside/qeltools/MaintenancePassword.h"
#include "platform/QelSettings.h"
#include "support/ScratchRegistry.h"

namespace {

const ScratchRegistry kRegistry;

constexpr const char* kPurpose = "LostFolderPassword";

class MaintenancePasswordTest : public ::testing::Test {
protected:
    void SetUp() override { Forget(); }
    void TearDown() override { Forget(); }
    static void Forget() {
        ASSERT_TRUE(QelSettings::SetText(MaintenancePasswordSetting(kPurpose).View(), ""));
    }
};

TEST_F(MaintenancePasswordTest, NoneUnlessOneIsStored) {
    for (const char* typed : {"", "admin", "LostFolderPassword", "password"}) {
        EXPECT_FALSE(IsValidMaintenancePassword(typed, kPurpose)) << typed;
    }
    EXPECT_FALSE(IsValidMaintenancePassword(nullptr, kPurpose));
}

TEST_F(MaintenancePasswordTest, AStoredHashAcceptsItsTextForItsPurposeOnly) {
    ASSERT_TRUE(SetMaintenancePassword(kPurpose, "Support-2026!"));
    const Chaine stored = QelSettings::Text(MaintenancePasswordSetting(kPurpose).View(), nullptr, "");
    EXPECT_TRUE(stored.StartsWith("$argon2id$"));
    EXPECT_EQ(stored.Find("Support"), -1) << "only the hash is stored";

    EXPECT_TRUE(IsValidMaintenancePassword("Support-2026!", kPurpose));
    EXPECT_FALSE(IsValidMaintenancePassword("support-2026!", kPurpose));
    EXPECT_FALSE(IsValidMaintenancePassword("Support-2026", kPurpose));
    EXPECT_FALSE(IsValidMaintenancePassword("", kPurpose));
    EXPECT_FALSE(IsValidMaintenancePassword("Support-2026!", "ResetFolderPassword"));
    EXPECT_FALSE(IsValidMaintenancePassword("Support-2026!", ""));
    EXPECT_FALSE(IsValidMaintenancePassword("Support-2026!", nullptr));

    // An empty text removes it.
    ASSERT_TRUE(SetMaintenancePassword(kPurpose, ""));
    EXPECT_FALSE(IsValidMaintenancePassword("Support-2026!", kPurpose));
}

TEST_F(MaintenancePasswordTest, OnlyArgon2idHashesCount) {
    ASSERT_GE(sodium_init(), 0);
    char argon2i[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str_alg(argon2i, "weak", 4, crypto_pwhash_argon2i_OPSLIMIT_INTERACTIVE,
                                    crypto_pwhash_argon2i_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2I13),
              0);
    const Chaine argon2id = HashMaintenancePassword("weak");
    const Chaine notHashes[] = {
        argon2i,
        "weak",                                   // a clear text is never a password
        "$argon2id$",                             // truncated
        argon2id.Left(argon2id.GetLength() - 4),  // damaged
        Chaine('$', 200),
    };
    for (const Chaine& stored : notHashes) {
        ASSERT_TRUE(QelSettings::SetText(MaintenancePasswordSetting(kPurpose).View(), stored));
        EXPECT_FALSE(IsValidMaintenancePassword("weak", kPurpose)) << stored.c_str();
    }
    ASSERT_TRUE(QelSettings::SetText(MaintenancePasswordSetting(kPurpose).View(), argon2id));
    EXPECT_TRUE(IsValidMaintenancePassword("weak", kPurpose));
}

TEST_F(MaintenancePasswordTest, PurposesAreSimpleNames) {
    EXPECT_FALSE(SetMaintenancePassword("Lost Folder", "x"));
    EXPECT_FALSE(SetMaintenancePassword("../x", "x"));
    EXPECT_FALSE(SetMaintenancePassword("", "x"));
    EXPECT_FALSE(IsValidMaintenancePassword("x", "Lost=Folder"));
}

}  // namespace
