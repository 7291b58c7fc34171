#include "operations/QelCopyFolderJournal.h"

#include <unistd.h>

#include <atomic>
#include <string>

#include "foundation/QelPath.h"
#include "outside/rizar32/QelIniFile.h"
#include "platform/LastError.h"
#include "platform/QelFileSystem.h"
#include "platform/QelPathOnDisk.h"

namespace {

// An id for one run that no other run of any process uses: it names the files put aside.
std::string NewRunId() {
    static std::atomic<unsigned> counter{0};
    return std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(++counter);
}

}  // namespace

Chaine QelCopyFolderJournal::AsideName(const Chaine& path) const {
    return QelPath::DirectoryPart(path) + ".qelcopy-" + m_runId.c_str() + "-" + QelPath::FileName(path);
}

bool QelCopyFolderJournal::Begin(const Chaine& destDescriptor, const Chaine& exercice0Dir) {
    m_descriptor = destDescriptor;
    m_runId = NewRunId();
    m_written.clear();
    m_descriptorBytes.clear();
    m_hadExercice0 = !exercice0Dir.IsEmpty() && QelPath::DirectoryExists(exercice0Dir);
    m_hadDescriptor = QelPath::FileExists(destDescriptor);
    return !m_hadDescriptor ||
           QelFileSystem::ReadWholeFile(destDescriptor, m_descriptorBytes, QelIniFile::kMaxFileSize);
}

bool QelCopyFolderJournal::BeforeWrite(const Chaine& dest, bool created) {
    if (created || !QelPath::FileExists(dest)) {
        m_written.insert_or_assign(dest, Chaine());
        return true;
    }
    const Chaine aside = AsideName(dest);
    if (!QelFileSystem::MoveFileEx(dest, aside, 0)) {
        return false;
    }
    m_written.insert_or_assign(dest, aside);
    return true;
}

bool QelCopyFolderJournal::Restore(const Chaine& dest) {
    const auto found = m_written.find(dest);
    const Chaine aside = found != m_written.end() ? found->second : Chaine();
    if (found != m_written.end()) {
        m_written.erase(found);
    }
    return aside.IsEmpty() ||
           QelFileSystem::MoveFileEx(aside, dest, QelFileSystem::MOVEFILE_REPLACE_EXISTING);
}

bool QelCopyFolderJournal::RestoreDescriptor() const {
    if (!m_hadDescriptor) {
        return !QelPath::FileExists(m_descriptor) || QelFileSystem::DeleteFile(m_descriptor);
    }
    std::string now;
    if (QelFileSystem::ReadWholeFile(m_descriptor, now, QelIniFile::kMaxFileSize) &&
        now == m_descriptorBytes) {
        return true;
    }
    return QelFileSystem::WriteFileAtomic(m_descriptor, m_descriptorBytes);
}

void QelCopyFolderJournal::Commit() {
    for (const auto& entry : m_written) {
        if (!entry.second.IsEmpty()) {
            QelFileSystem::DeleteFile(entry.second);
        }
    }
    m_written.clear();
}
