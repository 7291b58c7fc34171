#pragma once
// QelPlaceholderMaker: the placeholders of a copy or move run (QelFileSystem::CreatePlaceholder)
// in the directories the run made, created on a few threads while the run goes on locking the
// rest of the folder. Making a file costs the file system far more than locking one, and the
// creations of one directory wait for each other (the directory is locked for each), so each
// thread takes a directory's placeholders, in order, while the others make those of other
// directories.
//
//     QelPlaceholderMaker maker;
//     for (...) maker.Add(dest);           // as locking reaches each file
//     for (const auto& made : maker.Finish()) made.error == 0 ? Note(made.path) : Fail(made);
//
// Every member is called from the thread that made the object.

#include <memory>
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
    // A run of placeholders of one directory, made by one thread in order.
    struct Batch {
        Chaine directory;
        std::vector<Made> files;
    };
    void Submit();

    QelCopyWorkers m_workers;
    std::vector<std::shared_ptr<Batch>> m_batches;  // in the order added; the last one filling
    bool m_filling = false;                         // the last batch is not submitted yet
};
