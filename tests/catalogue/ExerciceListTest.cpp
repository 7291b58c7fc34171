// The compact fiscal-year list of a catalogue entry against a plain sorted map of the same
// operations: numbers in order, names byte for byte, versions, and what counts as a change.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "catalogue/ExerciceList.h"

namespace {

void ExpectSame(const ExerciceList& list, const ExerciceList::Map& model) {
    ASSERT_EQ(list.Items().size(), static_cast<std::size_t>(model.GetSize()));
    EXPECT_TRUE(list.Equals(model));
    for (int i = 0; i < model.GetSize(); ++i) {
        const ExerciceList::Item* item = list.Find(model.GetKeyAt(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(list.Name(*item), model.GetValueAt(i).name);
        EXPECT_EQ(item->dicoVersion, model.GetValueAt(i).dicoVersion);
    }
    if (!model.IsEmpty()) {
        EXPECT_EQ(list.Last(), model.GetKeyAt(model.GetSize() - 1));
    }
}

TEST(ExerciceListTest, FollowsASortedMapThroughNamesVersionsAndReplacements) {
    std::mt19937 random(7);
    ExerciceList list;
    ExerciceList::Map model;
    for (int step = 0; step < 2000; ++step) {
        const int n = static_cast<int>(random() % 12) - 1;  // -1 too
        switch (random() % 4) {
            case 0: {
                // Names of any length, the empty one and one with a NUL byte among them.
                const Chaine names[] = {"", "2021", Chaine::FromUtf8("Année 2022"), Chaine("a\0b", 3),
                                        Chaine('x', 40)};
                const Chaine& name = names[random() % 5];
                sExerciceInfos* infos = model.FindValue(n);
                const bool expected = infos == nullptr || infos->name != name;
                if (infos == nullptr) {
                    infos = &model.GetValueAt(model.Add(n, sExerciceInfos{}));
                }
                infos->name = name;
                EXPECT_EQ(list.SetName(n, name), expected) << step;
                break;
            }
            case 1: {
                const auto version = static_cast<std::uint32_t>(random() % 3);
                sExerciceInfos* infos = model.FindValue(n);
                const bool expected = infos == nullptr || infos->dicoVersion != version;
                if (infos == nullptr) {
                    infos = &model.GetValueAt(model.Add(n, sExerciceInfos{}));
                }
                infos->dicoVersion = version;
                EXPECT_EQ(list.SetVersion(n, version), expected) << step;
                break;
            }
            case 2: {
                // A whole new list, which differs from the held one in one place at most.
                ExerciceList::Map other = model;
                if (random() % 2 == 0 && !other.IsEmpty()) {
                    other.GetValueAt(0).name = other.GetValueAt(0).name + "!";
                }
                EXPECT_EQ(list.Equals(other),
                          other.GetSize() == 0 || other.GetValueAt(0).name == model.GetValueAt(0).name);
                list.Assign(other);
                model = other;
                break;
            }
            default:
                if (random() % 20 == 0) {
                    model = ExerciceList::Map();
                    list.Assign(model);
                }
                break;
        }
        ExpectSame(list, model);
        EXPECT_EQ(list.Find(99), nullptr);
    }
}

}  // namespace
