#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "outside/rizar32/CCryptPassword.h"
#include "support/ScratchRegistry.h"

namespace {

const ScratchRegistry kRegistry;

using Block = CCryptPassword::Block;

std::string Hex(const Block& block) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : block) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool IsZero(const Block& block) {
    for (unsigned char b : block) {
        if (b != 0) {
            return false;
        }
    }
    return true;
}

// Sets (or clears) an environment variable for the duration of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() { ::unsetenv(m_name); }

private:
    const char* m_name;
};

struct RoundTrip {
    const char* plain;
    const char* name;
};

class CryptRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CryptRoundTrip, DeciphersWithItsTextAndMatchesOnlyItself) {
    const RoundTrip& c = GetParam();
    const CCryptPassword password(c.plain, c.name);
    ASSERT_FALSE(password.IsRefused());
    EXPECT_NE(password.Exists(), 0);
    EXPECT_TRUE(password.IsReadable());
    EXPECT_EQ(password.AsChaine(), Chaine(c.plain));
    EXPECT_EQ(password.GetText(), Chaine(c.name));
    EXPECT_TRUE(password.Is(c.plain));
    EXPECT_FALSE(password.Is(""));
    EXPECT_FALSE(password.Is((std::string(c.plain) + "x").c_str()));
    EXPECT_FALSE(password.Is(std::string(c.plain).substr(1).c_str()));

    // The block alone, with the same text, gives the password back.
    Block stored{};
    ASSERT_TRUE(password.CopyTo(stored.data()));
    EXPECT_EQ(stored, password.GetBlock());
    const CCryptPassword read(stored.data(), c.name);
    EXPECT_EQ(read.AsChaine(), Chaine(c.plain));
    EXPECT_TRUE(read.Is(c.plain));

    // Deterministic: the same inputs give the same block.
    EXPECT_EQ(CCryptPassword(c.plain, c.name).GetBlock(), stored);

    // Bound to the text: another company name neither deciphers nor matches.
    const CCryptPassword renamed(stored.data(), (std::string(c.name) + "!").c_str());
    EXPECT_NE(renamed.Exists(), 0);
    EXPECT_FALSE(renamed.IsReadable());
    EXPECT_EQ(renamed.AsChaine(), Chaine());
    EXPECT_FALSE(renamed.Is(c.plain));
}

const std::string kLongName(400, 'N');

INSTANTIATE_TEST_SUITE_P(Passwords, CryptRoundTrip,
                         ::testing::Values(RoundTrip{"a", "ACME"}, RoundTrip{"secret", ""},
                                           RoundTrip{"Secret", "ACME SA"},
                                           RoundTrip{"m\xF6tdep\xE4sse \x80", "Soci\xE9t\xE9 G\xE9n\xE9rale"},
                                           RoundTrip{"12345678901234567890123", "Max length"},
                                           RoundTrip{"with spaces  ", kLongName.c_str()}));

TEST(CryptPassword, NoPasswordIsTheZeroBlock) {
    const CCryptPassword none;
    EXPECT_EQ(none.Exists(), 0);
    EXPECT_TRUE(IsZero(none.GetBlock()));
    EXPECT_TRUE(none.Is(""));
    EXPECT_FALSE(none.Is("x"));
    EXPECT_EQ(none.AsChaine(), Chaine());

    const CCryptPassword empty("", "ACME");
    EXPECT_FALSE(empty.IsRefused());
    EXPECT_EQ(empty.Exists(), 0);
    EXPECT_TRUE(IsZero(empty.GetBlock()));

    const Block zero{};
    const CCryptPassword fromZero(zero.data(), "ACME");
    EXPECT_EQ(fromZero.Exists(), 0);
    EXPECT_TRUE(fromZero.IsReadable());
    EXPECT_TRUE(fromZero.Is(""));
    EXPECT_EQ(CCryptPassword(static_cast<const unsigned char*>(nullptr), "ACME").Exists(), 0);
}

TEST(CryptPassword, DifferentInputsGiveUnrelatedBlocks) {
    const Block a = CCryptPassword("secret", "ACME").GetBlock();
    const Block b = CCryptPassword("secreT", "ACME").GetBlock();
    const Block c = CCryptPassword("secret", "ACMF").GetBlock();
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    // No keystream is shared between passwords of one company: the enciphered bodies differ
    // beyond the one changed byte.
    int differing = 0;
    for (std::size_t i = 8; i < a.size(); ++i) {
        differing += a[i] != b[i] ? 1 : 0;
    }
    EXPECT_GT(differing, 12);
}

TEST(CryptPassword, LongerThanTheLimitIsRefused) {
    const std::string tooLong(CCryptPassword::kMaxLength + 1, 'p');
    CCryptPassword password(tooLong.c_str(), "ACME");
    EXPECT_TRUE(password.IsRefused());
    EXPECT_EQ(password.Exists(), 0);
    EXPECT_FALSE(password.Is(tooLong.c_str()));
    EXPECT_FALSE(password.Is(""));

    // A refused password never overwrites a stored one.
    Block stored = CCryptPassword("old", "ACME").GetBlock();
    const Block before = stored;
    EXPECT_FALSE(password.CopyTo(stored.data()));
    EXPECT_EQ(stored, before);

    // Setting a password that fits clears the refusal.
    EXPECT_TRUE(password.SetPlain("short", "ACME"));
    EXPECT_FALSE(password.IsRefused());
    EXPECT_TRUE(password.CopyTo(stored.data()));
    EXPECT_TRUE(CCryptPassword(stored.data(), "ACME").Is("short"));

    // A typed text longer than the limit is simply not the password.
    EXPECT_FALSE(CCryptPassword("short", "ACME").Is(tooLong.c_str()));
}

TEST(CryptPassword, TamperedBlocksNeverMatch) {
    const Block good = CCryptPassword("secret", "ACME").GetBlock();
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            Block bad = good;
            bad[i] ^= flip;
            const CCryptPassword tampered(bad.data(), "ACME");
            SCOPED_TRACE(testing::Message() << "byte " << i << " flip " << int{flip});
            EXPECT_NE(tampered.Exists(), 0);
            EXPECT_FALSE(tampered.IsReadable());
            EXPECT_EQ(tampered.AsChaine(), Chaine());
            EXPECT_FALSE(tampered.Is("secret"));
            EXPECT_FALSE(tampered.Is(""));
        }
    }
}

TEST(CryptPassword, CopiesAndSetKeepBlockAndText) {
    CCryptPassword password("secret", "ACME");
    const CCryptPassword copy = password;
    EXPECT_TRUE(copy.Is("secret"));
    EXPECT_EQ(copy.GetText(), Chaine("ACME"));

    password.Set(nullptr, "Other");
    EXPECT_EQ(password.Exists(), 0);
    EXPECT_EQ(password.GetText(), Chaine("Other"));
    password = copy;
    EXPECT_TRUE(password.Is("secret"));
}

// The default key and the layout are part of the folders' format: a folder written on one
// installation must open on another. This block was made once with the default key.
TEST(CryptPassword, DefaultKeyGivesTheKnownBlock) {
    EXPECT_EQ(Hex(CCryptPassword("secret", "ACME").GetBlock()),
              "a917c51be118c69c9b0c774bf858d68b067d8fea825666d825a7f81227e20007");
}

TEST(CryptPassword, TheKeyComesFromTheSetting) {
    const Block withDefault = CCryptPassword("secret", "ACME").GetBlock();
    {
        const ScopedEnv key("QEL_PASSWORD_KEY", "installation-own-key");
        const CCryptPassword own("secret", "ACME");
        EXPECT_NE(own.GetBlock(), withDefault);
        EXPECT_TRUE(own.Is("secret"));
        // A block written with the default key does not read under another key.
        const CCryptPassword old(withDefault.data(), "ACME");
        EXPECT_FALSE(old.IsReadable());
        EXPECT_FALSE(old.Is("secret"));
    }
    EXPECT_TRUE(CCryptPassword(withDefault.data(), "ACME").Is("secret"));
}

}  // namespace
