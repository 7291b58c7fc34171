#include "folder/CInfosCore.h"

#include <cstring>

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

}  // namespace

CInfosCore::CInfosCore(const char* path) : m_path(path) {}

CInfosCore::~CInfosCore() {
    if (m_open) {
        ZeroKey key;
        BTRV(B_CLOSE, m_posBlock, nullptr, nullptr, key.bytes, 0);
    }
}

void CInfosCore::Open() {
    if (m_open) {
        return;
    }
    std::memset(m_posBlock, 0, sizeof m_posBlock);
    char owner[9] = {};
    std::uint16_t length = 0;
    PathKey key(m_path);
    m_lastStatus =
        key.fits ? BTRV(B_OPEN, m_posBlock, owner, &length, key.bytes, 0) : int{B_INVALID_FILENAME};
    m_open = m_lastStatus == B_NO_ERROR;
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
    Open();
    if (!m_open) {
        return m_lastStatus;
    }
    std::uint16_t length = sizeof(sInfos);
    ZeroKey zero;
    m_lastStatus = BTRV(B_STEP_FIRST, m_posBlock, infos, &length, zero.bytes, -1);
    if (m_lastStatus != B_NO_ERROR) {
        return m_lastStatus;
    }
    if (length != sizeof(sInfos)) {
        // A file of shorter records would leave part of the caller's record unread.
        m_lastStatus = B_DATA_BUFFER_LENGTH;
        return m_lastStatus;
    }
    // A 4-character activity code of a French company is in the form of the nomenclature's first
    // revision: keep a copy of it, once.
    if (IsFrench(*infos) && infos->codeActiviteRev1[0] == '\0' &&
        strnlen(infos->codeActivite, sInfos::kActiviteLength + 1) == sInfos::kActiviteLength) {
        std::memcpy(infos->codeActiviteRev1, infos->codeActivite, sInfos::kActiviteLength + 1);
        length = sizeof(sInfos);
        BTRV(B_UPDATE, m_posBlock, infos, &length, zero.bytes, -1);
    }
    return B_NO_ERROR;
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
