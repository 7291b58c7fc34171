#include "outside/btrieve/BtrFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "outside/btrieve/BtrFaults.h"
#include "outside/btrieve/Btrieve.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelTemporaryFile.h"

using namespace BtrLayout;

namespace {

constexpr unsigned kSharedOpen = QelFile::ShareRead | QelFile::ShareWrite;
constexpr std::uint32_t kMaxPhysicalPage = 0xFFFFFF;  // 24 bits in a PAT entry

int OpenStatus(unsigned error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return B_FILE_NOT_FOUND;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return B_FILE_IN_USE;
        case ERROR_ACCESS_DENIED:
            return B_PERMISSION_ERROR;
        case ERROR_INVALID_NAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return B_INVALID_FILENAME;
        case ERROR_TOO_MANY_OPEN_FILES:
            return B_FILE_TABLE_FULL;
        case ERROR_NOT_SUPPORTED:
            return B_NOT_A_BTRIEVE_FILE;  // a named pipe, a socket, a device: no record file
        default:
            return B_IO_ERROR;
    }
}

int WriteStatus(unsigned error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? B_DISK_FULL : B_IO_ERROR;
}

// One page write and its flush, through the fault seam. After a simulated crash nothing more
// is written through this file.
int WritePageTo(QelFile& file, bool& crashed, std::uint32_t physical, const std::uint8_t* bytes,
                std::uint32_t pageSize) {
    if (crashed) {
        return B_IO_ERROR;
    }
    const std::int64_t offset = static_cast<std::int64_t>(physical) * pageSize;
    switch (NextBtrFault()) {
        case BtrFault::None:
            break;
        case BtrFault::DiskFull:
            return B_DISK_FULL;
        case BtrFault::TornCrash:
            file.WriteAt(bytes, kMinPageSize, offset);
            crashed = true;
            return B_IO_ERROR;
        case BtrFault::Crash:
            crashed = true;
            return B_IO_ERROR;
    }
    if (!file.WriteAt(bytes, pageSize, offset)) {
        return WriteStatus(QelGetLastError());
    }
    return file.Flush() ? B_NO_ERROR : WriteStatus(QelGetLastError());
}

// The pages of a new file: the current control record and a stale copy, the allocation table
// pair, and one data page whose slots form the free slot chain, the first one holding `record`
// when there is one.
std::vector<std::uint8_t> NewFileImage(unsigned recordLength, unsigned pageSize, const void* record) {
    const unsigned physical = recordLength + 2;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kFirstFreePage + 1) * pageSize, 0);
    auto page = [&](unsigned n) { return image.data() + static_cast<std::size_t>(n) * pageSize; };

    for (unsigned copy = 0; copy < 2; ++copy) {
        std::uint8_t* fcr = page(copy);
        std::memcpy(fcr, "FC\0\0", 4);
        PutU32(fcr + kFcrUsageCount, copy == 0 ? 1 : 0);
        PutU16(fcr + kFcrPageSize, pageSize);
    }
    std::uint8_t* fcr = page(0);
    PutU16(fcr + kFcrRecordLength, recordLength);
    PutU16(fcr + kFcrPhysicalLength, physical);
    PutSwapped32(fcr + kFcrPagesInUse, 2);
    PutU16(fcr + kFcrVersion, 0x0600);
    PutU16(fcr + kFcrPagesInUseX4, 4 * 3);
    PutU16(fcr + kFcrLowestFree, 2);
    PutSwapped32(fcr + kFcrFreeSlot, pageSize + kDataSlots);

    for (unsigned copy = 0; copy < 2; ++copy) {
        std::uint8_t* pat = page(kFirstPatPage + copy);
        pat[0] = 'P';
        pat[1] = 'P';
        PutU16(pat + kPatPairNumber, 1);
        PutU32(pat + kPatUsageCount, copy == 0 ? 1 : 0);
        for (unsigned logical = 1; logical <= PatEntryCount(pageSize); ++logical) {
            const bool data = copy == 0 && logical == 1;
            PutPageRef(pat + kPatEntries + 4 * (logical - 1),
                       {logical + kFirstPatPage + 1, data ? kTypeData : kTypeFree});
        }
    }

    std::uint8_t* data = page(kFirstFreePage);
    PutPageRef(data, {1, kTypeData});
    PutU16(data + kDataUsage, kDataPageBit);
    const unsigned slots = (pageSize - kDataSlots) / physical;
    for (unsigned slot = 0; slot < slots; ++slot) {
        const std::uint32_t next = slot + 1 < slots ? pageSize + kDataSlots + (slot + 1) * physical : kNoSlot;
        PutSwapped32(data + kDataSlots + slot * physical + 2, next);
    }
    if (record != nullptr) {
        PutSwapped32(fcr + kFcrFreeSlot, Swapped32(data + kDataSlots + 2));
        PutU16(data + kDataSlots, 1);
        std::memcpy(data + kDataSlots + 2, record, recordLength);
        PutSwapped32(fcr + kFcrRecordCount, 1);
    }
    return image;
}

}  // namespace

// The open file as the reader's page source, for one operation. Its first pages (control
// records, allocation table and, in a small file, its data) come with one read, which also
// tells the size of a file shorter than them, and the reader looks at them in place.
class BtrFile::Source : public BtrPageSource {
public:
    explicit Source(QelFile& file) : m_file(file) {}
    std::int64_t Size() override {
        if (m_size < 0) {
            ReadPrefix();
            m_size = m_prefixLength < kPrefixSize ? static_cast<std::int64_t>(m_prefixLength) : m_file.Size();
        }
        return m_size;
    }
    bool ReadAt(void* buffer, std::size_t size, std::int64_t offset) override {
        if (const std::uint8_t* held = Held(size, offset)) {
            std::memcpy(buffer, held, size);
            return true;
        }
        return m_file.ReadAt(buffer, size, offset) == static_cast<long long>(size);
    }
    const std::uint8_t* Held(std::size_t size, std::int64_t offset) override {
        ReadPrefix();
        if (offset >= 0 && static_cast<std::uint64_t>(offset) + size <= m_prefixLength) {
            return m_prefix + offset;
        }
        return nullptr;
    }

private:
    static constexpr std::size_t kPrefixSize = 4 * kMaxPageSize;

    void ReadPrefix() {
        if (m_prefixRead) {
            return;
        }
        m_prefixRead = true;
        // One read of a regular file returns what it holds up to the size asked: a shorter
        // read ends at the end of the file.
        ssize_t got;
        do {
            got = ::pread(m_file.Descriptor(), m_prefix, kPrefixSize, 0);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            m_prefixLength = 0;
            m_size = m_file.Size();  // the reads will tell the failure
        } else {
            m_prefixLength = static_cast<std::size_t>(got);
        }
    }

    QelFile& m_file;
    std::int64_t m_size = -1;
    bool m_prefixRead = false;
    std::size_t m_prefixLength = 0;
    std::uint8_t m_prefix[kPrefixSize];  // a source lives on the stack for one operation
};

// A byte-range lock over the whole file for one operation: shared to read, exclusive to write.
// These locks are per open (OFD locks), so that they order opens of one process as well as of
// several, and they do not meet the share-mode locks of the open itself.
class BtrFile::RangeLock {
public:
    RangeLock(int fd, bool exclusive) : m_fd(fd) {
        struct flock lock {};
        lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        while (::fcntl(m_fd, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
        }
    }
    ~RangeLock() {
        if (m_fd >= 0) {
            struct flock lock {};
            lock.l_type = F_UNLCK;
            lock.l_whence = SEEK_SET;
            ::fcntl(m_fd, F_OFD_SETLK, &lock);
        }
    }
    RangeLock(const RangeLock&) = delete;
    RangeLock& operator=(const RangeLock&) = delete;

    // The lock stays until the file closes, which releases it with no call of its own.
    void KeepUntilClose() { m_fd = -1; }

private:
    int m_fd;
};

int BtrFile::Create(const Chaine& path, const std::uint8_t* block, std::uint32_t blockLength,
                    bool failIfExists, const void* record, std::uint32_t recordSize) {
    if (block == nullptr || blockLength < kCreateLength) {
        return B_DATA_BUFFER_LENGTH;
    }
    const unsigned recordLength = U16(block + kCreateRecordLength);
    const unsigned pageSize = U16(block + kCreatePageSize);
    if (!IsValidPageSize(pageSize)) {
        return B_PAGE_SIZE_ERROR;
    }
    if (block[kCreateIndexCount] != 0) {
        return B_NUMBER_OF_KEYS;  // files without index only
    }
    if ((block[kCreateVersion] != 0 && block[kCreateVersion] != kVersion60) ||
        U16(block + kCreateFlags) != 0 || block[kCreateDupPointers] != 0) {
        return B_OPERATION_NOT_ALLOWED;  // other formats, variable-length or compressed records
    }
    if (recordLength == 0 || recordLength + 2 > pageSize - kDataSlots) {
        return B_INVALID_RECORD_LENGTH;
    }
    if (record != nullptr && recordSize != recordLength) {
        return B_DATA_BUFFER_LENGTH;
    }
    if (path.IsEmpty()) {
        return B_INVALID_FILENAME;
    }

    // An existing file is replaced only when no open holds it; the exclusive open keeps it so
    // until the new file is in place.
    const std::string native = NativePath::ToNative(path);
    QelFile guard;
    std::error_code ec;
    if (std::filesystem::exists(native, ec)) {
        if (failIfExists) {
            return B_FILE_EXISTS;
        }
        if (!guard.Open(path, QelFile::GenericRead, QelFile::ShareNone, QelFile::Disposition::OpenExisting)) {
            const int status = OpenStatus(QelGetLastError());
            return status == B_FILE_IN_USE || status == B_PERMISSION_ERROR ? status : B_CREATE_IO_ERROR;
        }
    }

    // Written into a new file beside the target, which takes its name once complete.
    QelTemporaryFile temp(native, 0666 & ~QelTemporaryFile::Umask(), true);
    QelFile out;
    if (temp.Fd() < 0) {
        const unsigned error = QelErrorFromErrno(temp.Error());
        return error == ERROR_DISK_FULL       ? B_DISK_FULL
               : error == ERROR_ACCESS_DENIED ? B_PERMISSION_ERROR
                                              : B_CREATE_IO_ERROR;
    }
    if (!out.OpenDuplicate(temp.Fd(), QelFile::ShareNone)) {
        return B_CREATE_IO_ERROR;
    }
    const std::vector<std::uint8_t> image = NewFileImage(recordLength, pageSize, record);
    bool crashed = false;
    int status = B_NO_ERROR;
    for (std::uint32_t page = 0; status == B_NO_ERROR && page * pageSize < image.size(); ++page) {
        status = WritePageTo(out, crashed, page, image.data() + static_cast<std::size_t>(page) * pageSize,
                             pageSize);
    }
    if (crashed) {
        return status;  // as a crash would leave it: the old file in place
    }
    if (status == B_NO_ERROR && temp.Commit(native, false, QelTemporaryFile::Durability::DataAndName) != 0) {
        status = B_CREATE_IO_ERROR;
    }
    if (status != B_NO_ERROR) {
        return status == B_DISK_FULL ? B_DISK_FULL : B_CREATE_IO_ERROR;
    }
    return B_NO_ERROR;
}

int BtrFile::Open(const Chaine& path, Mode mode, FirstRecord* first) {
    Close();
    if (path.IsEmpty()) {
        return B_INVALID_FILENAME;
    }
    const unsigned share = mode == Mode::Exclusive ? QelFile::ShareNone : kSharedOpen;
    const unsigned access = mode == Mode::ReadOnly ? QelFile::GenericRead : QelFile::GenericReadWrite;
    // The read-only mode opens for reading only, and refuses every write itself too.
    bool readOnly = mode == Mode::ReadOnly;
    if (!m_file.Open(path, access, share, QelFile::Disposition::OpenExisting)) {
        // A file that may not be written, or that lies on a read-only file system, is read.
        const unsigned error = QelGetLastError();
        if (readOnly || (error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT) ||
            !m_file.Open(path, QelFile::GenericRead, share, QelFile::Disposition::OpenExisting)) {
            return OpenStatus(QelGetLastError());
        }
        readOnly = true;
    }
    m_readOnly = readOnly;
    // A file the engine cannot read is refused at once, and nothing is ever written to it.
    const RangeLock lock(m_file.Descriptor(), false);
    Source source(m_file);
    BtrReader state;
    if (const int status = state.Load(source); status != B_NO_ERROR) {
        Close();
        return status;
    }
    if (first != nullptr) {
        first->status = StepFirstIn(source, state, first->buffer, first->length, m_position);
    }
    return B_NO_ERROR;
}

int BtrFile::ReadFirst(const Chaine& path, FirstRecord& first) {
    if (path.IsEmpty()) {
        return B_INVALID_FILENAME;
    }
    QelFile file;
    if (!file.OpenForBriefRead(path)) {
        return OpenStatus(QelGetLastError());
    }
    RangeLock lock(file.Descriptor(), false);
    lock.KeepUntilClose();
    Source source(file);
    BtrReader state;
    int status = state.Load(source);
    if (status == B_NO_ERROR) {
        std::optional<BtrReader::Position> position;
        first.status = StepFirstIn(source, state, first.buffer, first.length, position);
        return B_NO_ERROR;
    }
    // Not a record file, or not yet one: a file a copy run holds (an empty placeholder, say) is
    // in use, as any open of it would have said.
    if (file.HeldExclusivelyByAnother()) {
        status = B_FILE_IN_USE;
    }
    return status;
}

void BtrFile::Close() {
    m_file.Close();
    m_readOnly = false;
    m_crashed = false;
    m_position.reset();
}

int BtrFile::StepFirst(void* buffer, std::uint32_t& length) {
    if (const int status = Usable(); status != B_NO_ERROR) {
        return status;
    }
    const RangeLock lock(m_file.Descriptor(), false);
    Source source(m_file);
    BtrReader state;
    if (const int status = state.Load(source); status != B_NO_ERROR) {
        return status;
    }
    return StepFirstIn(source, state, buffer, length, m_position);
}

int BtrFile::StepFirstIn(Source& source, const BtrReader& state, void* buffer, std::uint32_t& length,
                         std::optional<BtrReader::Position>& position) {
    std::span<const std::uint8_t> record;
    std::vector<std::uint8_t> scratch;
    BtrReader::Position found;
    if (const int status = state.StepFirst(source, record, scratch, found); status != B_NO_ERROR) {
        return status;
    }
    if (buffer == nullptr || length < record.size()) {
        return B_DATA_BUFFER_LENGTH;
    }
    std::memcpy(buffer, record.data(), record.size());
    length = static_cast<std::uint32_t>(record.size());
    position = found;
    return B_NO_ERROR;
}

int BtrFile::Usable() const {
    if (!m_file.IsOpen()) {
        return B_FILE_NOT_OPEN;
    }
    return m_crashed ? B_IO_ERROR : B_NO_ERROR;
}

int BtrFile::LoadWritable(Source& source, BtrReader& state, std::uint32_t length) const {
    if (const int status = state.Load(source); status != B_NO_ERROR) {
        return status;
    }
    if (m_readOnly || !state.IsVersion6() || state.KeyCount() != 0 || state.Flags() != 0 ||
        !state.MapsAllPages() || state.PhysicalLength() != state.RecordLength() + 2) {
        return B_ACCESS_DENIED;
    }
    return length == state.RecordLength() ? B_NO_ERROR : B_DATA_BUFFER_LENGTH;
}

int BtrFile::Insert(const void* record, std::uint32_t length) {
    if (const int status = Usable(); status != B_NO_ERROR) {
        return status;
    }
    const RangeLock lock(m_file.Descriptor(), true);
    Source source(m_file);
    BtrReader state;
    if (const int status = LoadWritable(source, state, length); status != B_NO_ERROR) {
        return status;
    }
    const unsigned pageSize = state.PageSize();
    const unsigned physical = state.PhysicalLength();
    std::vector<std::uint8_t> fcr(state.Fcr().begin(), state.Fcr().end());
    std::vector<std::uint8_t> page;
    std::uint32_t logical = 0;
    std::size_t offset = 0;

    // The new record takes the head of the free slot chain, or the first slot of a new page.
    const std::uint32_t head = Swapped32(fcr.data() + kFcrFreeSlot);
    if (head != kNoSlot) {
        logical = head / pageSize;
        offset = head % pageSize;
        if (offset < kDataSlots || (offset - kDataSlots) % physical != 0 ||
            (offset - kDataSlots) / physical >= state.SlotsPerPage()) {
            return B_IO_ERROR;
        }
        if (const int status = state.ReadDataPage(source, logical, page); status != B_NO_ERROR) {
            return status;
        }
        if (U16(page.data() + offset) != 0) {
            return B_IO_ERROR;  // the chain leads to a live record
        }
    } else {
        for (std::uint32_t l = 1; l <= state.EntryCount() && logical == 0; ++l) {
            if (state.Entry(l).type == kTypeFree) {
                logical = l;
            }
        }
        if (logical == 0) {
            return B_DISK_FULL;  // every logical page of the allocation table is in use
        }
        page.assign(pageSize, 0);
        PutPageRef(page.data(), {logical, kTypeData});
        const unsigned slots = state.SlotsPerPage();
        for (unsigned slot = 0; slot < slots; ++slot) {
            const std::uint32_t next =
                slot + 1 < slots ? logical * pageSize + kDataSlots + (slot + 1) * physical : kNoSlot;
            PutSwapped32(page.data() + kDataSlots + slot * physical + 2, next);
        }
        offset = kDataSlots;
        const std::uint32_t inUse = std::max(Swapped32(fcr.data() + kFcrPagesInUse), logical + 1);
        PutSwapped32(fcr.data() + kFcrPagesInUse, inUse);
        PutU16(fcr.data() + kFcrPagesInUseX4, 4 * (inUse + 1));
        std::uint32_t lowest = logical + 1;
        while (lowest <= state.EntryCount() && state.Entry(lowest).type != kTypeFree) {
            ++lowest;
        }
        PutU16(fcr.data() + kFcrLowestFree, lowest);
    }
    PutSwapped32(fcr.data() + kFcrFreeSlot, Swapped32(page.data() + offset + 2));
    PutU16(page.data() + offset, 1);
    std::memcpy(page.data() + offset + 2, record, length);
    PutSwapped32(fcr.data() + kFcrRecordCount, state.RecordCount() + 1);

    const int status = Commit(state, logical, page, fcr);
    if (status == B_NO_ERROR) {
        m_position = BtrReader::Position{logical, static_cast<unsigned>((offset - kDataSlots) / physical)};
    }
    return status;
}

int BtrFile::Update(const void* record, std::uint32_t length) {
    if (const int status = Usable(); status != B_NO_ERROR) {
        return status;
    }
    const RangeLock lock(m_file.Descriptor(), true);
    Source source(m_file);
    BtrReader state;
    if (const int status = LoadWritable(source, state, length); status != B_NO_ERROR) {
        return status;
    }
    if (!m_position) {
        // No record reached yet: the file's first one.
        std::span<const std::uint8_t> first;
        std::vector<std::uint8_t> scratch;
        BtrReader::Position position;
        const int status = state.StepFirst(source, first, scratch, position);
        if (status != B_NO_ERROR) {
            return status == B_END_OF_FILE ? B_INVALID_POSITIONING : status;
        }
        m_position = position;
    }
    std::vector<std::uint8_t> page;
    if (const int status = state.ReadDataPage(source, m_position->page, page); status != B_NO_ERROR) {
        return status;
    }
    const std::size_t offset =
        kDataSlots + static_cast<std::size_t>(m_position->slot) * state.PhysicalLength();
    if (m_position->slot >= state.SlotsPerPage() || U16(page.data() + offset) == 0) {
        return B_INVALID_POSITIONING;
    }
    const std::uint16_t usage = static_cast<std::uint16_t>(U16(page.data() + offset) + 1);
    PutU16(page.data() + offset, usage == 0 ? 1 : usage);
    std::memcpy(page.data() + offset + 2, record, length);
    std::vector<std::uint8_t> fcr(state.Fcr().begin(), state.Fcr().end());
    return Commit(state, m_position->page, page, fcr);
}

int BtrFile::Commit(const BtrReader& state, std::uint32_t logical, std::vector<std::uint8_t>& dataPage,
                    std::vector<std::uint8_t>& fcr) {
    // The current copies are those of the highest count: a count that wrapped to 0 would make
    // every later change lose to the copies it replaced, while reported as saved.
    if (state.UsageCount() == std::numeric_limits<std::uint32_t>::max()) {
        return B_OPERATION_NOT_ALLOWED;
    }
    const std::uint32_t count = state.UsageCount() + 1;
    const unsigned pageSize = state.PageSize();

    // The lowest physical page that the current state does not use.
    std::vector<std::uint32_t> used;
    for (std::uint32_t l = 1; l <= state.EntryCount(); ++l) {
        if (const PageRef ref = state.Entry(l); ref.type != kTypeFree) {
            used.push_back(ref.page);
        }
    }
    std::sort(used.begin(), used.end());
    std::uint32_t target = kFirstFreePage;
    for (std::uint32_t page : used) {
        if (page == target) {
            ++target;
        } else if (page > target) {
            break;
        }
    }
    if (target > kMaxPhysicalPage) {
        return B_DISK_FULL;
    }

    PutU16(dataPage.data() + kDataUsage, kDataPageBit | (count & 0x7FFF));
    if (const int status = WritePageTo(m_file, m_crashed, target, dataPage.data(), pageSize);
        status != B_NO_ERROR) {
        return status;
    }
    std::vector<std::uint8_t> pat(state.Pat().begin(), state.Pat().end());
    PutPageRef(pat.data() + kPatEntries + 4 * (logical - 1), {target, kTypeData});
    PutU32(pat.data() + kPatUsageCount, count);
    const unsigned otherPat = state.PatPage() == kFirstPatPage ? kFirstPatPage + 1 : kFirstPatPage;
    if (const int status = WritePageTo(m_file, m_crashed, otherPat, pat.data(), pageSize);
        status != B_NO_ERROR) {
        return status;
    }
    PutU32(fcr.data() + kFcrUsageCount, count);
    return WritePageTo(m_file, m_crashed, 1 - state.FcrPage(), fcr.data(), pageSize);
}
