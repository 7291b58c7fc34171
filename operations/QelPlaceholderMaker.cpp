#include "operations/QelPlaceholderMaker.h"

#include <chrono>

#include "foundation/QelPath.h"
#include "platform/LastError.h"
#include "platform/QelFileSystem.h"

namespace {

// A batch goes to the threads at this size even while its directory goes on, so that the
// creations start early in a directory of many files.
constexpr std::size_t kBatchFiles = 128;

}  // namespace

QelPlaceholderMaker::QelPlaceholderMaker(int threads) : m_workers(threads) {}

void QelPlaceholderMaker::Add(const Chaine& path) {
    const Chaine directory = QelPath::ParentDirectory(path);
    if (m_filling &&
        (m_batches.back()->directory != directory || m_batches.back()->files.size() >= kBatchFiles)) {
        Submit();
    }
    if (!m_filling) {
        m_batches.push_back(std::make_shared<Batch>(Batch{directory, {}}));
        m_filling = true;
    }
    m_batches.back()->files.push_back(Made{path, ERROR_CANCELLED});
}

void QelPlaceholderMaker::Submit() {
    m_filling = false;
    std::shared_ptr<Batch> batch = m_batches.back();
    m_workers.Submit(batch->directory, [batch] {
        for (Made& file : batch->files) {
            file.error = QelFileSystem::CreatePlaceholder(file.path) ? 0u : QelGetLastError();
        }
        return 0u;
    });
}

std::vector<QelPlaceholderMaker::Made> QelPlaceholderMaker::Finish() {
    if (m_filling) {
        Submit();
    }
    // A batch's results are read once the workers have handed it back.
    while (m_workers.Pending() > 0) {
        m_workers.Next(std::chrono::milliseconds(50));
    }
    std::vector<Made> made;
    for (const std::shared_ptr<Batch>& batch : m_batches) {
        for (Made& file : batch->files) {
            made.push_back(std::move(file));
        }
    }
    m_batches.clear();
    return made;
}
