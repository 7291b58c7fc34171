#include "operations/QelPlaceholderMaker.h"

#include <chrono>
#include <utility>

#include "foundation/QelPath.h"
#include "platform/LastError.h"
#include "platform/QelFileSystem.h"

namespace {

// A lane goes to a worker once this many of its placeholders wait (or when locking moves to
// another directory), so that a worker is not woken for each one.
constexpr std::size_t kStartAt = 32;

}  // namespace

QelPlaceholderMaker::QelPlaceholderMaker(int threads) : m_workers(threads) {}

void QelPlaceholderMaker::Add(const Chaine& path) {
    std::shared_ptr<Lane>& lane = m_lanes[QelPath::ParentDirectory(path)];
    if (!lane) {
        lane = std::make_shared<Lane>();
    }
    if (m_current && m_current != lane) {
        Start(m_current);  // locking has left that directory
    }
    m_current = lane;
    Made& made = m_made.emplace_back(Made{path, ERROR_CANCELLED});
    bool start = false;
    {
        const std::lock_guard<std::mutex> lock(lane->mutex);
        lane->waiting.push_back(&made);
        start = lane->waiting.size() >= kStartAt;
    }
    if (start) {
        Start(lane);
    }
}

void QelPlaceholderMaker::Start(const std::shared_ptr<Lane>& lane) {
    {
        const std::lock_guard<std::mutex> lock(lane->mutex);
        if (lane->running || lane->waiting.empty()) {
            return;
        }
        lane->running = true;
    }
    m_workers.Submit(Chaine(), [lane] {
        Drain(*lane);
        return 0u;
    });
}

void QelPlaceholderMaker::Drain(Lane& lane) {
    for (;;) {
        std::vector<Made*> batch;
        {
            const std::lock_guard<std::mutex> lock(lane.mutex);
            if (lane.waiting.empty()) {
                lane.running = false;
                return;
            }
            batch.swap(lane.waiting);
        }
        for (Made* made : batch) {
            made->error = QelFileSystem::CreatePlaceholder(made->path) ? 0u : QelGetLastError();
        }
    }
}

std::vector<QelPlaceholderMaker::Made> QelPlaceholderMaker::Finish() {
    for (const auto& [directory, lane] : m_lanes) {
        Start(lane);
    }
    // The entries are read once the workers have handed back every task.
    while (m_workers.Pending() > 0) {
        m_workers.Next(std::chrono::milliseconds(50));
    }
    std::vector<Made> made(std::make_move_iterator(m_made.begin()), std::make_move_iterator(m_made.end()));
    m_made.clear();
    m_lanes.clear();
    m_current.reset();
    return made;
}
