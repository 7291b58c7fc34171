// A copy or move told to a delegate of the caller's instead of the progress window: what the job
// reports, and a cancel from the delegate undoing the run.
#include <gmock/gmock.h>

#include "operations/QelJobDelegate.h"
#include "tests/operations/CopyFixture.h"

namespace {

// Records what the job says; cancels once `cancelAt` positions were reported.
class RecordingDelegate : public QelJobDelegate {
public:
    void SetRange(int lower, int upper) override { range = {lower, upper}; }
    void Show() override { shown = true; }
    bool Progress(int position, const Chaine&) override {
        positions.push_back(position);
        cancelled = cancelled || (cancelAt >= 0 && static_cast<int>(positions.size()) > cancelAt);
        return !cancelled;
    }
    bool ShowAction(const Chaine&) override { return !cancelled; }
    void ShowError(int code, const Chaine&, const Chaine&) override { errors.push_back(code); }
    bool IsCancelled() const override { return cancelled; }

    std::pair<int, int> range{-1, -1};
    bool shown = false;
    std::vector<int> positions;
    std::vector<int> errors;
    int cancelAt = -1;
    bool cancelled = false;
};

}  // namespace

TEST_F(CopyTest, ADelegateSeesTheWholeRunAndNoWindowIsMade) {
    const Chaine source = Folder("Acme");
    const Chaine dest = NewDescriptor("Copy");
    ASSERT_TRUE(m_copy.SetSource(QelFolder(source), "Alpha"));
    m_copy.SetDest(QelFolder(dest), false, "Beta", "Beta");
    RecordingDelegate delegate;
    ASSERT_TRUE(m_copy.Copy(delegate));
    EXPECT_TRUE(delegate.shown);
    EXPECT_EQ(delegate.range.first, 0);
    ASSERT_FALSE(delegate.positions.empty());
    EXPECT_TRUE(std::is_sorted(delegate.positions.begin(), delegate.positions.end()));
    EXPECT_EQ(delegate.positions.back(), delegate.range.second) << "the end is reported";
    EXPECT_TRUE(delegate.errors.empty());
    EXPECT_EQ(m_user.PumpCount(), 0) << "no progress window is made: the delegate is it";
    EXPECT_TRUE(m_user.History().empty());
    EXPECT_EQ(Snapshot(Dir("Copy")).count("Beta.2"), 1u);
}

TEST_F(CopyTest, ADelegateThatCancelsUndoesTheMoveAndErrorsGoToIt) {
    const Chaine source = Folder("Acme");
    const Tree before = Snapshot(Dir("Acme"));
    ASSERT_TRUE(m_copy.SetSource(QelFolder(source), "Alpha"));
    m_copy.SetDest(QelFolder(NewDescriptor("Moved")), false, "Beta", "Beta");
    RecordingDelegate cancelling;
    cancelling.cancelAt = 2;
    EXPECT_FALSE(m_copy.Move(cancelling));
    EXPECT_EQ(Snapshot(Dir("Acme")), before);
    EXPECT_FALSE(std::filesystem::exists(Dir("Moved")));

    // The checks before the run report to the delegate as well: the same folder (-3).
    m_copy.SetDest(QelFolder(source), false, "Alpha", "Alpha");
    RecordingDelegate refused;
    EXPECT_FALSE(m_copy.Copy(refused));
    EXPECT_EQ(refused.errors, std::vector<int>{-3});
    EXPECT_TRUE(MessageTexts().empty());
}
