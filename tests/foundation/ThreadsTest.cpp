#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/Chaine.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelProcessSingleton.h"

namespace {

template <class F>
void OnThreads(int count, F work) {
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&work, t] { work(t); });
    }
    for (auto& t : threads) {
        t.join();
    }
}

TEST(Chaine, CopiesMayLiveOnOtherThreads) {
    const Chaine shared("shared text");
    OnThreads(4, [&](int) {
        for (int i = 0; i < 10000; ++i) {
            Chaine copy = shared;
            copy += 'x';
            ASSERT_EQ(copy.GetLength(), 12);
        }
    });
    EXPECT_EQ(shared, "shared text");
}

TEST(QelProcessSingleton, ThreadsAcquiringOneNameShareOneObject) {
    QelProcessSingleton keep("Test.threads");
    OnThreads(4, [](int) {
        for (int i = 0; i < 500; ++i) {
            QelProcessSingleton slot("Test.threads");
            int* value = slot.GetOrCreate<int>([] { return new int(0); });
            slot.Lock();
            ++*value;
            slot.Unlock();
        }
    });
    int* value = static_cast<int*>(keep.GetObject());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 2000);
    EXPECT_EQ(keep.GetRefCount(), 1u);
    delete value;
    keep.SetObject(nullptr);
}

TEST(QelAppVariables, ReadAndWrittenFromSeveralThreads) {
    OnThreads(4, [](int t) {
        const Chaine name = Chaine::Format("Test.Thread%d", t);
        for (int i = 0; i < 1000; ++i) {
            QelAppVariables::Set(name, Chaine::FromInt(i));
            ASSERT_EQ(QelAppVariables::Get(Chaine(name).MakeUpper()), Chaine::FromInt(i));
            QelAppVariables::Get("App.Name");
        }
    });
}

}  // namespace
