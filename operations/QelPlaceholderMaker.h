#pragma once
// QelPlaceholderMaker: the placeholders of a copy or move run (QelFileSystem::CreatePlaceholder)
// in the directories the run made, created on a few threads while the run goes on locking the
// rest of the folder. Making a file costs the file system far more than locking one, and the
// creations in one directory wait for each other (the directory is locked for each, and threads
// that wait for it spin), so one thread at a time makes a directory's placeholders, in order,
// while the others make those of other directories.
//
//     QelPlaceholderMaker maker;
//     for (...) maker.Add(dest);           // as locking reaches each file
//     for (const auto& made : maker.Finish()) made.error == 0 ? Note(made.path) : Fail(made);
//
// Every member is called from the thread that made the object.

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/Chaine.h"
#include "operations/QelCopyWorkers.h"

class QelPlaceholderMaker {
public:
    struct Made {
        Chaine path;
        unsigned error = 0;  // 0: created; else the platform's error (80: something is there)
    };

    // `threads` as QelCopyWorkers takes them.
    explicit QelPlaceholderMaker(int threads = 0);
    // Waits for the creations under way; those not started are not made.
    ~QelPlaceholderMaker() = default;
    QelPlaceholderMaker(const QelPlaceholderMaker&) = delete;
    QelPlaceholderMaker& operator=(const QelPlaceholderMaker&) = delete;

    // Queues the placeholder `path`, in a directory that exists.
    void Add(const Chaine& path);
    // Waits until every queued placeholder is made or has failed: each path once, in the order
    // added. The maker is then empty again.
    std::vector<Made> Finish();

private:
    // One directory's placeholders: those waiting, made by at most one worker at a time.
    struct Lane {
        std::mutex mutex;
        std::vector<Made*> waiting;
        bool running = false;  // a worker is making this lane's placeholders
    };
    // Hands the lane's waiting placeholders to a worker unless one is on them already.
    void Start(const std::shared_ptr<Lane>& lane);
    // A worker's task: the lane's placeholders until none waits.
    static void Drain(Lane& lane);

    // Every placeholder added, in order. A worker writes an entry's error once Add has handed
    // it over; growing at the end leaves the entries where they are.
    std::deque<Made> m_made;
    std::map<Chaine, std::shared_ptr<Lane>> m_lanes;  // by directory
    std::shared_ptr<Lane> m_current;                  // the lane of the last path added
    QelCopyWorkers m_workers;                         // last: ends its tasks first
};
