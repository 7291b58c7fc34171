// The created objects of a run: removals from anywhere keep the creation order of the others,
// which the release pass walks newest first.

#include <gtest/gtest.h>

#include <vector>

#include "operations/QelCreatedObjects.h"

namespace {

std::vector<Chaine> Paths(std::initializer_list<const char*> names) {
    std::vector<Chaine> paths;
    for (const char* name : names) {
        paths.emplace_back(name);
    }
    return paths;
}

TEST(QelCreatedObjects, RemovalsKeepTheCreationOrderOfTheOthers) {
    QelCreatedObjects created;
    for (const char* name : {"d/a", "d/b", "d/c", "d/D", "d/d"}) {
        created.Add(name);
    }
    EXPECT_TRUE(created.Remove("d/b"));
    EXPECT_FALSE(created.Remove("d/b"));
    EXPECT_FALSE(created.Remove("D/A"));  // case matters
    EXPECT_TRUE(created.Remove("d/D"));
    EXPECT_TRUE(created.Contains("d/d"));
    EXPECT_EQ(created.NewestFirst(), Paths({"d/d", "d/c", "d/a"}));

    created.Add("d/a");  // noted again: the newest
    EXPECT_EQ(created.NewestFirst(), Paths({"d/a", "d/d", "d/c"}));
    EXPECT_EQ(created.GetSize(), 3);
    created.RemoveAll();
    EXPECT_TRUE(created.IsEmpty());
    EXPECT_FALSE(created.Contains("d/a"));
}

}  // namespace
