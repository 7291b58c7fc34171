// After a run, the running application's catalogue is asked to refresh (its thread makes a
// pass), whether the run succeeded or not.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "catalogue/QelDynFolders.h"
#include "catalogue/QelRefreshObserver.h"
#include "tests/operations/CopyFixture.h"

namespace {

class PassCounter : public QelRefreshObserver {
public:
    void PassStarted() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_passes;
        m_changed.notify_all();
    }
    int Passes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_passes;
    }
    // Waits until more than `passes` passes have started; false after 10 s.
    bool WaitBeyond(int passes) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_passes > passes; });
    }
    // Waits until the thread has been idle for a moment, so that no pass is pending.
    void Settle() {
        for (int before = -1; before != Passes();) {
            before = Passes();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_passes = 0;
};

class RefreshTest : public CopyTest {
protected:
    void SetUp() override {
        QelDynFolders::SetDefaultParams("Alpha", "qal", "Alpha", true, "Alpha.dic");
        QelDynFolders::Default("Alpha").SetObserver(&m_counter);
        QelDynFolders::ResumeDefaults();
        ASSERT_TRUE(m_counter.WaitBeyond(0));
        m_counter.Settle();
    }
    void TearDown() override {
        QelDynFolders::Default("Alpha").SetObserver(nullptr);
        QelDynFolders::DeleteDefaults();
    }
    PassCounter m_counter;
};

TEST_F(RefreshTest, SuccessfulAndFailedRunsBothAskForARefresh) {
    const Chaine source = Folder("Acme");
    int passes = m_counter.Passes();
    ASSERT_TRUE(Run(source, NewDescriptor("Beta"), false));
    EXPECT_TRUE(m_counter.WaitBeyond(passes));
    m_counter.Settle();

    passes = m_counter.Passes();
    EXPECT_FALSE(Run(source, NewDescriptor("Beta"), false));  // 183: the copy exists now
    EXPECT_TRUE(m_counter.WaitBeyond(passes));
}

}  // namespace
