#include "folder/CInfosCore.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "folder/sInfos.h"
#include "foundation/QelPath.h"
#include "outside/btrieve/Btrieve.h"

namespace {

// The creation block of a company record file: records of 1368 bytes, pages of 1536 bytes,
// no index, format 6.0.
struct CreationBlock {
    std::uint8_t bytes[16] = {0x58, 0x05, 0x00, 0x06, 0, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};
static_assert(sizeof(sInfos) == 0x0558);

// The key buffer of Open and Create: the short form of the path, NUL-padded to 260 bytes. A
// longer path is not cut (a cut path would name another file): it does not fit.
struct PathKey {
    explicit PathKey(const Chaine& path) {
        const Chaine shortPath = QelPath::ShortForm(path);
        fits = shortPath.GetLength() < static_cast<int>(sizeof bytes);
        if (fits) {
            std::memcpy(bytes, shortPath.c_str(), static_cast<std::size_t>(shortPath.GetLength()));
        }
    }
    char bytes[260] = {};
    bool fits = false;
};

struct ZeroKey {
    char bytes[255] = {};
};

bool IsFrench(const sInfos& infos) {
    return infos.pays[0] == '\0' || (infos.pays[0] == 'F' && infos.pays[1] == 'R');
}

// The open modes (key numbers of Open).
constexpr short kReadOnlyMode = -2;
constexpr short kExclusiveMode = -4;

// Calls `attempt` again while it gives 85, for a moment, and gives its last status. Another
// process's read-change-save holds the file for a few milliseconds: the call is tried again,
// often enough to find the gaps between the saves of busy writers. A reader gives up sooner, as
// a file held by a copy run stays held, and the reader keeps the process's folder lock meanwhile.
template <class Attempt>
int WhileInUse(bool reader, Attempt attempt) {
    int status = attempt();
    if (status != B_FILE_IN_USE) {
        return status;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(reader ? 1000 : 5000);
    auto pause = std::chrono::microseconds(100);
    while (status == B_FILE_IN_USE && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(2000));
        status = attempt();
    }
    return status;
}

}  // namespace

CInfosCore::CInfosCore(const Chaine& path, Access access) : m_path(path), m_access(access) {}

CInfosCore::~CInfosCore() {
    if (m_open) {
        ZeroKey key;
        BTRV(B_CLOSE, m_posBlock, nullptr, nullptr, key.bytes, 0);
    }
}

void CInfosCore::Open(sInfos* first, std::uint32_t* firstLength) {
    if (m_open) {
        return;
    }
    std::memset(m_posBlock, 0, sizeof m_posBlock);
    char owner[9] = {};
    std::uint16_t length = 0;
    PathKey key(m_path);
    if (!key.fits) {
        m_lastStatus = B_INVALID_FILENAME;
        return;
    }
    const short mode = m_access == Access::ReadOnly    ? kReadOnlyMode
                       : m_access == Access::Exclusive ? kExclusiveMode
                                                       : 0;
    int firstStatus = B_NO_ERROR;
    m_lastStatus = WhileInUse(m_access == Access::ReadOnly, [&] {
        std::memset(m_posBlock, 0, sizeof m_posBlock);
        return first != nullptr ? BtrOpenStepFirst(m_posBlock, key.bytes, static_cast<signed char>(mode),
                                                   first, firstLength, &firstStatus)
                                : BTRV(B_OPEN, m_posBlock, owner, &length, key.bytes, mode);
    });
    m_open = m_lastStatus == B_NO_ERROR;
    if (m_open && first != nullptr) {
        m_lastStatus = firstStatus;
    }
}

int CInfosCore::Create(const sInfos* infos) {
    // The file is written with its record in one step: a company record file never exists
    // without its record, whatever moment a crash comes.
    std::memset(m_posBlock, 0, sizeof m_posBlock);
    CreationBlock block;
    PathKey key(m_path);
    const sInfos record = *infos;
    m_lastStatus =
        key.fits ? BtrCreateWithRecord(key.bytes, block.bytes, sizeof block.bytes, &record, sizeof record, 0)
                 : int{B_INVALID_FILENAME};
    m_open = false;
    return m_lastStatus;
}

int CInfosCore::Read(sInfos* infos) {
    std::uint32_t length = sizeof(sInfos);
    if (!m_open && m_access == Access::ReadOnly) {
        // Nothing follows the read: the file is held for the read alone. The engine refuses a
        // path longer than Open's key buffer, as Open does.
        const Chaine path = QelPath::ShortForm(m_path);
        m_lastStatus = WhileInUse(true, [&] {
            length = sizeof(sInfos);
            return BtrReadFirst(path.c_str(), infos, &length);
        });
    } else if (!m_open) {
        Open(infos, &length);  // the open's reading of the file gives the record
    } else {
        std::uint16_t stepLength = sizeof(sInfos);
        ZeroKey zero;
        m_lastStatus = BTRV(B_STEP_FIRST, m_posBlock, infos, &stepLength, zero.bytes, -1);
        length = stepLength;
    }
    if (m_lastStatus != B_NO_ERROR) {
        return m_lastStatus;
    }
    if (length != sizeof(sInfos)) {
        // A file of shorter records would leave part of the caller's record unread.
        m_lastStatus = B_DATA_BUFFER_LENGTH;
        return m_lastStatus;
    }
    if (m_access != Access::ReadOnly && LacksActiviteRev1(*infos)) {
        std::memcpy(infos->codeActiviteRev1, infos->codeActivite, sInfos::kActiviteLength + 1);
        std::uint16_t updateLength = sizeof(sInfos);
        ZeroKey zero;
        BTRV(B_UPDATE, m_posBlock, infos, &updateLength, zero.bytes, -1);
    }
    return B_NO_ERROR;
}

bool CInfosCore::LacksActiviteRev1(const sInfos& infos) {
    // A 4-character activity code of a French company is in the form of the nomenclature's first
    // revision: a copy of it is kept, once.
    return IsFrench(infos) && infos.codeActiviteRev1[0] == '\0' &&
           strnlen(infos.codeActivite, sInfos::kActiviteLength + 1) == sInfos::kActiviteLength;
}

int CInfosCore::Save(const sInfos* infos) {
    Open();
    if (m_open) {
        sInfos record = *infos;
        std::uint16_t length = sizeof record;
        ZeroKey zero;
        m_lastStatus = BTRV(B_UPDATE, m_posBlock, &record, &length, zero.bytes, -1);
    }
    return m_lastStatus;
}
