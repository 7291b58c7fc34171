#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "foundation/QelProcessSingleton.h"

namespace {

// Whether slot `slot` of the registry holds the record of `name`.
bool SlotHolds(int slot, const char* name) {
    const QelProcessSingleton::Section s = QelProcessSingleton::Snapshot();
    return slot >= 0 && static_cast<std::uintptr_t>(slot) < s.slotCount && s.slots[slot] != nullptr &&
           std::strcmp(s.slots[slot]->name, name) == 0;
}

TEST(QelProcessSingleton, TheSameNameGivesTheSameSlotUntilBothRelease) {
    const std::uintptr_t usersBefore = QelProcessSingleton::Snapshot().users;
    QelProcessSingleton a("Test.Same");
    QelProcessSingleton b("Test.Same");
    ASSERT_TRUE(a.IsAcquired());
    EXPECT_EQ(a.GetSlot(), b.GetSlot());
    EXPECT_EQ(a.GetRefCount(), 2u);
    EXPECT_EQ(QelProcessSingleton::Snapshot().users, usersBefore + 2);
    const int slot = a.GetSlot();
    a.Release();
    EXPECT_EQ(b.GetRefCount(), 1u);
    EXPECT_TRUE(SlotHolds(slot, "Test.Same"));
    b.Release();
    EXPECT_FALSE(SlotHolds(slot, "Test.Same"));
    EXPECT_EQ(QelProcessSingleton::Snapshot().users, usersBefore);
}

TEST(QelProcessSingleton, NamesMatchExactlyAndFreeSlotsAreReused) {
    QelProcessSingleton lower("Test.name");
    QelProcessSingleton upper("Test.NAME");
    EXPECT_NE(lower.GetSlot(), upper.GetSlot());
    QelProcessSingleton third("Test.third");
    const int freed = upper.GetSlot();
    upper.Release();
    QelProcessSingleton next("Test.next");
    EXPECT_EQ(next.GetSlot(), freed);  // the first free slot, not a new one
    EXPECT_TRUE(SlotHolds(freed, "Test.next"));
}

TEST(QelProcessSingleton, TheLastUserFreesTheSlotArray) {
    if (QelProcessSingleton::Snapshot().users != 0) {
        GTEST_SKIP() << "another slot of this process is held";
    }
    {
        QelProcessSingleton a("Test.a");
        QelProcessSingleton b("Test.b");
        EXPECT_EQ(QelProcessSingleton::Snapshot().slotCount, 2u);
    }
    const QelProcessSingleton::Section s = QelProcessSingleton::Snapshot();
    EXPECT_EQ(s.slotCount, 0u);
    EXPECT_EQ(s.slots, nullptr);
}

TEST(QelProcessSingleton, SharesOneObjectPerName) {
    QelProcessSingleton a("Test.object");
    QelProcessSingleton b("Test.object");
    int made = 0;
    auto make = [&] {
        ++made;
        return new int(42);
    };
    int* first = a.GetOrCreate<int>(make);
    int* second = b.GetOrCreate<int>(make);
    EXPECT_EQ(first, second);
    EXPECT_EQ(made, 1);
    // The holder of the last reference deletes the object before releasing.
    a.Release();
    delete static_cast<int*>(b.GetObject());
    b.SetObject(nullptr);
}

TEST(QelProcessSingleton, RefusesEmptyNamesAndNamesItsRegistryAfterTheProcess) {
    QelProcessSingleton none;
    EXPECT_FALSE(none.Acquire(""));
    EXPECT_FALSE(none.Acquire(nullptr));
    EXPECT_EQ(none.GetObject(), nullptr);
    const Chaine pid = Chaine::Format("%x", static_cast<unsigned>(::getpid()));
    EXPECT_EQ(QelProcessSingleton::MutexName(), "Qel_QelProcessSingleton_Mutex_1012_" + pid);
    EXPECT_EQ(QelProcessSingleton::SectionName(), "Qel_QelProcessSingleton_Mapping_1012_" + pid);
}

}  // namespace
