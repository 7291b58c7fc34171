// A copy, a move and a move to another file system with a fault at every file step they take,
// forward and while undoing: after each, every file of the source exists with its whole contents
// at the source or at the destination, and the run's outcome says where (done: at the
// destination; failed: as it was; failed with files left by the undo: in one place or the other,
// never nowhere).

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "platform/LastError.h"
#include "platform/QelFileFault.h"
#include "support/SmallDisk.h"
#include "tests/operations/CopyFixture.h"

namespace fs = std::filesystem;

namespace {

using Step = QelFileFault::Step;

struct StepAt {
    Step step;
    std::string path;
    bool operator<(const StepAt& other) const {
        return std::tie(step, path) < std::tie(other.step, other.path);
    }
};

// The error a step fails with: what the platform would give for it.
unsigned FaultOf(Step step) {
    switch (step) {
        case Step::Read:
            return ERROR_IO_DEVICE;
        case Step::Write:
        case Step::CreateDirectory:
            return ERROR_DISK_FULL;
        default:
            return ERROR_ACCESS_DENIED;
    }
}

// Sees every step of the layer; fails the first occurrence of `first` and, once that has failed,
// the first occurrence of `second` after it.
class FaultPlan {
public:
    FaultPlan(std::optional<StepAt> first, std::optional<StepAt> second) : m_first(first), m_second(second) {
        QelFileFault::Set([this](Step step, const Chaine& path) { return Take({step, path.Str()}); });
    }
    ~FaultPlan() { QelFileFault::Set(nullptr); }
    FaultPlan(const FaultPlan&) = delete;
    FaultPlan& operator=(const FaultPlan&) = delete;

    // The steps taken after the first fault (all of them when there was none), each once.
    std::set<StepAt> After() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_after;
    }
    bool Fired() const { return m_firstFired; }

private:
    unsigned Take(const StepAt& at) {
        const std::lock_guard<std::mutex> lock(m_mutex);  // copies run on workers
        if (!m_firstFired && m_first && !(at < *m_first) && !(*m_first < at)) {
            m_firstFired = true;
            return FaultOf(at.step);
        }
        if (m_firstFired || !m_first) {
            m_after.insert(at);
        }
        if (m_firstFired && !m_secondFired && m_second && !(at < *m_second) && !(*m_second < at)) {
            m_secondFired = true;
            return FaultOf(at.step);
        }
        return 0;
    }

    mutable std::mutex m_mutex;
    std::optional<StepAt> m_first;
    std::optional<StepAt> m_second;
    bool m_firstFired = false;
    bool m_secondFired = false;
    std::set<StepAt> m_after;
};

enum class Kind { Copy, Move, MoveAcross };

class FaultTableTest : public CopyTest, public testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        m_source = OddFolder("Acme");
        m_before = Snapshot(Dir("Acme"));
        if (GetParam() == Kind::MoveAcross) {
            m_disk = std::make_unique<SmallDisk>(Dir("disk"), "4m");
            if (!m_disk->Mounted()) {
                GTEST_SKIP() << "no permission to mount a file system here";
            }
            m_dest = "disk/Beta";
        }
    }

    // Runs once from a fresh source with `plan`, then checks where every file is.
    void RunAndCheck(const FaultPlan& plan, const std::string& what) {
        SCOPED_TRACE(what);
        const bool move = GetParam() != Kind::Copy;
        const bool done = Run(m_source, m_temp.Family(m_dest + "/Beta.qbe"), move);
        const Tree source = Snapshot(Dir("Acme"));
        const Tree dest = Snapshot(Dir(m_dest.c_str()));
        if (done) {
            EXPECT_FALSE(plan.Fired() && m_copy.GetLastError() != 0);
            EXPECT_EQ(Missing(Tree(), dest), "");  // every file at the destination
            if (!move) {
                EXPECT_EQ(source, m_before);
            }
        } else if (m_copy.GetUndoFailures() == 0) {
            EXPECT_EQ(source, m_before);  // given back whole
        } else {
            EXPECT_EQ(Missing(source, dest), "");
        }
        // Back to the start for the next row.
        fs::remove_all(Dir("Acme"));
        fs::remove_all(Dir(m_dest.c_str()));
        m_temp.Write("Acme/.keep", "");
        fs::remove(Dir("Acme") / ".keep");
        for (const auto& [path, bytes] : m_saved) {
            m_temp.Write("Acme/" + path, bytes);
        }
        ASSERT_EQ(Snapshot(Dir("Acme")), m_before);
    }

    // The first file of the source whose contents are found neither at the source nor, under
    // the destination's names, at the destination; "" when none.
    std::string Missing(const Tree& source, const Tree& dest) const {
        for (const auto& [path, bytes] : m_before) {
            const auto at = source.find(path);
            const auto moved = dest.find(AtDestination(path));
            const bool descriptor = path == "Acme.qal";  // rewritten with the new identity
            if ((at == source.end() || at->second != bytes) &&
                (moved == dest.end() || (moved->second != bytes && !descriptor))) {
                return path;
            }
        }
        return {};
    }

    // The files of the source, to write it again between rows.
    void Save() {
        for (const auto& entry : fs::recursive_directory_iterator(Dir("Acme"))) {
            if (entry.is_regular_file()) {
                m_saved[fs::relative(entry.path(), Dir("Acme")).string()] =
                    m_temp.Read(fs::relative(entry.path(), m_temp.Path()).string());
            }
        }
    }

    Chaine m_source;
    Tree m_before;
    std::map<std::string, std::string> m_saved;
    std::unique_ptr<SmallDisk> m_disk;  // the destination's file system for a move across
    std::string m_dest = "Beta";        // the destination folder directory, relative
};

std::string Describe(const StepAt& at) {
    static const char* const kNames[] = {"list",   "open",   "read",       "write",
                                         "rename", "delete", "create-dir", "remove-dir"};
    return std::string(kNames[static_cast<int>(at.step)]) + " " + at.path;
}

TEST_P(FaultTableTest, EveryFileSurvivesAFaultAtAnyStepForwardOrUndoing) {
    Save();
    std::set<StepAt> forward;
    {
        const FaultPlan none(std::nullopt, std::nullopt);
        RunAndCheck(none, "no fault");
        forward = none.After();
    }
    ASSERT_GT(forward.size(), 30u);
    // A fault at each step of the forward run.
    for (const StepAt& at : forward) {
        const FaultPlan plan(at, std::nullopt);
        RunAndCheck(plan, Describe(at));
    }
    // A run that fails at its last file, with a fault at each step of its undo too.
    // (The company record is the last object: the folder's entries go in name order.)
    const bool move = GetParam() != Kind::Copy;
    const Step lastStep = move ? Step::Rename : Step::Write;
    const std::string lastFile = move ? "Acme/Infos.btr" : "Beta/Infos.btr";
    const auto found = std::find_if(forward.begin(), forward.end(), [&](const StepAt& at) {
        return at.step == lastStep &&
               TestFolders::Slashes(Chaine(at.path.c_str())).EndsWith(lastFile.c_str());
    });
    ASSERT_NE(found, forward.end());
    const StepAt last = *found;
    std::set<StepAt> undo;
    {
        const FaultPlan plan(last, std::nullopt);
        RunAndCheck(plan, "fails at the end: " + Describe(last));
        ASSERT_TRUE(plan.Fired());
        undo = plan.After();
    }
    ASSERT_FALSE(undo.empty());
    for (const StepAt& at : undo) {
        const FaultPlan plan(last, at);
        RunAndCheck(plan, "undoing: " + Describe(at));
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultTableTest, testing::Values(Kind::Copy, Kind::Move, Kind::MoveAcross),
                         [](const auto& kind) {
                             return kind.param == Kind::Copy   ? std::string("Copy")
                                    : kind.param == Kind::Move ? std::string("Move")
                                                               : std::string("MoveAcrossFileSystems");
                         });

}  // namespace
