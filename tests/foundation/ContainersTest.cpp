#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string_view>
#include <utility>

#include "foundation/FDictionnary.h"
#include "foundation/FDictionnaryNoCase.h"
#include "foundation/FSortedMap.h"
#include "foundation/PTableau.h"
#include "foundation/PTableauClefs.h"
#include "foundation/PUniqueT.h"

namespace {

TEST(PTableau, CopiesShareUntilTheFirstWrite) {
    PTableau<int> a{1, 2, 3};
    const PTableau<int> b = a;
    EXPECT_TRUE(a.SharesWith(b));
    EXPECT_EQ(std::as_const(a).GetData(), b.GetData());
    a[0] = 9;
    EXPECT_FALSE(a.SharesWith(b));
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(a[0], 9);
    PTableau<int> c = b;
    c.Add(4);
    EXPECT_EQ(b.GetSize(), 3);
    EXPECT_EQ(c.GetSize(), 4);
}

TEST(PTableau, EditsStayInBounds) {
    PTableau<int> t{1, 2, 3};
    EXPECT_EQ(t.Add(4), 3);
    t.InsertAt(0, 0);
    t.InsertAt(99, 5);  // past the end: appended
    EXPECT_EQ(t, (PTableau<int>{0, 1, 2, 3, 4, 5}));
    t.RemoveAt(4, 99);  // removes what exists
    EXPECT_EQ(t, (PTableau<int>{0, 1, 2, 3}));
    t.RemoveAt(-1);  // nothing
    t.RemoveAt(1, 2);
    EXPECT_EQ(t, (PTableau<int>{0, 3}));
    EXPECT_EQ(t.Find(3), 1);
    EXPECT_EQ(t.Find(7), -1);
    t.Append(t);
    EXPECT_EQ(t, (PTableau<int>{0, 3, 0, 3}));
    EXPECT_EQ(t.Find(0, 1), 2);
    t.RemoveAll();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.begin(), t.end());
}

TEST(PUniqueT, OrdersFolderKeysAsUnsigned) {
    PUniqueT<std::int64_t> signedKeys{-1, 1, 0};  // -1 is 0xFFFF...: the largest key
    EXPECT_EQ(signedKeys[2], -1);
    PUniqueT<std::uint64_t> keys{0x8000000000000000ULL, 1, 0xFFFFFFFFFFFFFFFFULL, 2};
    EXPECT_EQ(keys.Values(),
              (std::vector<std::uint64_t>{1, 2, 0x8000000000000000ULL, 0xFFFFFFFFFFFFFFFFULL}));
}

TEST(PUniqueT, AddingAPresentValueKeepsIt) {
    PUniqueT<int> set{5, 1, 3};
    bool added = true;
    EXPECT_EQ(set.Add(3, &added), 1);
    EXPECT_FALSE(added);
    EXPECT_EQ(set.Add(4, &added), 2);
    EXPECT_TRUE(added);
    EXPECT_EQ(set.GetSize(), 4);
    EXPECT_EQ(set.Find(2), -1);
    EXPECT_TRUE(set.Remove(1));
    EXPECT_FALSE(set.Remove(1));
    EXPECT_EQ(set.Find(5), 2);
}

// The last-lookup hint changes speed, never results: random work against std::set.
TEST(PUniqueT, SearchesLikeAPlainSetWhateverTheHint) {
    std::mt19937 random(7);
    PUniqueT<int> set;
    std::set<int> reference;
    for (int i = 0; i < 20000; ++i) {
        const int v = static_cast<int>(random() % 300);
        switch (random() % 4) {
            case 0:
            case 1: {
                bool added = false;
                const int pos = set.Add(v, &added);
                EXPECT_EQ(added, reference.insert(v).second);
                EXPECT_EQ(set[pos], v);
                break;
            }
            case 2:
                EXPECT_EQ(set.Remove(v), reference.erase(v) == 1);
                break;
            default: {
                const auto it = reference.find(v);
                const int want =
                    it == reference.end() ? -1 : static_cast<int>(std::distance(reference.begin(), it));
                ASSERT_EQ(set.Find(v), want) << v;
                // An ordered walk, the case the hint serves.
                if (v + 1 < 300) {
                    set.Find(v + 1);
                }
            }
        }
    }
    EXPECT_TRUE(std::equal(set.begin(), set.end(), reference.begin(), reference.end()));
}

TEST(PTableauClefs, IsASetOfNamesIgnoringCase) {
    PTableauClefs<Chaine, StandardNCComp> paths;
    paths.Add("C:\\Data");
    bool added = true;
    paths.Add("c:\\DATA", &added);
    EXPECT_FALSE(added);
    EXPECT_EQ(paths.GetSize(), 1);
    EXPECT_EQ(paths[0], "C:\\Data");  // the first text is kept
    EXPECT_EQ(paths.Find("C:\\DATA"), 0);
    EXPECT_EQ(paths.Find(std::string_view("c:\\data")), 0);
    paths.Add("A");
    paths.Add("\xC9");  // É sorts before A
    paths.Add("AB");
    paths.Add("AB\xC9");  // AB sorts after ABÉ
    paths.Add("\xED");    // í and Í stay two keys
    paths.Add("\xCD");
    EXPECT_EQ(paths.GetSize(), 7);
    EXPECT_EQ(paths.Find("\xE9"), 0);  // é finds É
    std::vector<Chaine> order(paths.begin(), paths.end());
    EXPECT_EQ(order, (std::vector<Chaine>{"\xC9", "\xCD", "\xED", "A", "AB\xC9", "AB", "C:\\Data"}));
}

TEST(FSortedMap, KeepsTheFirstValueUnlessSet) {
    FSortedMap<int, Chaine> names;
    bool added = false;
    EXPECT_EQ(names.Add(3, "trois", &added), 0);
    EXPECT_TRUE(added);
    EXPECT_EQ(names.Add(3, "drei", &added), 0);
    EXPECT_FALSE(added);
    EXPECT_EQ(names.Get(3), "trois");
    names.Set(3, "three");
    EXPECT_EQ(names.Get(3), "three");
    names.Add(1, "un");
    names.Add(2, "deux");
    EXPECT_EQ(names.Find(2), 1);
    EXPECT_EQ(names.Find(9), -1);
    EXPECT_EQ(names.FindValue(9), nullptr);
    Chaine value = "untouched";
    EXPECT_FALSE(names.Lookup(9, value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(names.Lookup(1, value));
    EXPECT_EQ(value, "un");
    *names.FindValue(1) = "one";
    std::vector<std::pair<int, Chaine>> all(names.begin(), names.end());
    EXPECT_EQ(all, (std::vector<std::pair<int, Chaine>>{{1, "one"}, {2, "deux"}, {3, "three"}}));
    EXPECT_TRUE(names.Remove(2));
    EXPECT_EQ(names.GetKeyAt(1), 3);
}

TEST(FDictionnary, CaseMattersOnlyWithoutNoCase) {
    FDictionnary<int> exact;
    exact.Add("Alpha", 1);
    exact.Add("ALPHA", 2);
    EXPECT_EQ(exact.GetSize(), 2);
    EXPECT_EQ(exact.Get("alpha", -1), -1);

    FDictionnaryNoCase<int> folded;
    folded.Add("Alpha", 1);
    folded.Add("ALPHA", 2);
    EXPECT_EQ(folded.GetSize(), 1);
    EXPECT_EQ(folded.Get("aLpHa"), 1);
    EXPECT_EQ(folded.GetKeyAt(0), "Alpha");
    folded.Set("alpha", 3);
    EXPECT_EQ(folded.Get("ALPHA"), 3);
    EXPECT_EQ(folded.GetKeyAt(0), "Alpha");
}

TEST(FDictionnaryNoCase, LooksUpLikeAFoldedStdMap) {
    std::mt19937 random(11);
    FDictionnaryNoCase<int> dico;
    std::map<Chaine, int, ChaineLessNoCase> reference;
    const char* const letters = "aAbB\xE9\xC9\xED\xCD";
    for (int i = 0; i < 5000; ++i) {
        Chaine key;
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
            key += letters[random() % 8];
        }
        const int v = static_cast<int>(random() % 100);
        bool added = false;
        dico.Add(key, v, &added);
        EXPECT_EQ(added, reference.emplace(key, v).second) << key.ToUtf8();
    }
    ASSERT_EQ(dico.GetSize(), static_cast<int>(reference.size()));
    int i = 0;
    for (const auto& [key, value] : reference) {
        EXPECT_EQ(dico.GetKeyAt(i), key);
        EXPECT_EQ(dico.GetValueAt(i), value);
        EXPECT_EQ(dico.Find(Chaine(key).MakeLower()), i);
        ++i;
    }
}

}  // namespace
