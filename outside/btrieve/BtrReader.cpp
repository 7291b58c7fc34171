/*
 * Finds out a file's format, keeps what is needed to locate its pages, and steps to its first
 * record. Load must return 0 before the other calls mean anything: it tells the formats apart by
 * signature and hands over to Load6, which settles on one control record and one allocation table,
 * or to Load5, which keeps only plain numbers. For 6.x, StepFirst goes from a logical page through
 * Entry to a physical page, which LookDataPage checks before a slot is read; for 5.x it walks
 * physical pages. Bytes come through Look, so a returned pointer lies either in the source or in
 * the caller's scratch buffer.
 */
#include "outside/btrieve/BtrReader.h"

#include <algorithm>
#include <array>

#include "outside/btrieve/Btrieve.h"

using namespace BtrLayout;

namespace {

// Reads four bytes unchecked, so each caller first makes sure that many are there.
bool HasFcrSignature(const std::uint8_t* p) {
    return p[0] == 'F' && p[1] == 'C' && p[2] == 0 && p[3] == 0;
}

// Status 0 when `fcr` (a page of `pageSize` bytes) is a control record of the 6.x format this
// engine reads.
int CheckFcr(const std::uint8_t* fcr, unsigned pageSize) {
    // The size test comes first, so that the fields read below lie inside the page.
    if (pageSize < kFcrEnd || !HasFcrSignature(fcr)) {
        return B_NOT_A_BTRIEVE_FILE;
    }
    // `pageSize` is the size the caller is trying; a copy that states another size was met at the
    // wrong offset or is damaged.
    if (U16(fcr + kFcrPageSize) != pageSize) {
        return B_PAGE_SIZE_ERROR;
    }
    const unsigned version = U16(fcr + kFcrVersion);
    // Only the high byte counts: 0x0600 and 0x06FF both pass, 0x0500 does not.
    if ((version & 0xFF00) != 0x0600) {
        return B_NOT_A_BTRIEVE_FILE;  // another format: not readable here
    }
    const unsigned recordLength = U16(fcr + kFcrRecordLength);
    const unsigned physicalLength = U16(fcr + kFcrPhysicalLength);
    // Each slot opens with a two-byte word that StepFirst tests, so a record of 100 bytes needs a
    // slot of at least 102. The upper bound leaves room for one slot in a page, and a length above
    // zero keeps SlotsPerPage from dividing by zero.
    if (recordLength == 0 || physicalLength < recordLength + 2 || physicalLength > pageSize - kDataSlots) {
        return B_IO_ERROR;
    }
    return B_NO_ERROR;
}

// The `size` bytes at `offset`: in place when the source holds them, else read into `scratch`;
// null when they cannot be read.
const std::uint8_t* Look(BtrPageSource& source, std::size_t size, std::int64_t offset,
                         std::vector<std::uint8_t>& scratch) {
    if (const std::uint8_t* held = source.Held(size, offset)) {
        return held;
    }
    // The pointer returned from here is good only until `scratch` is resized or destroyed. A held
    // page leaves `scratch` as it was.
    scratch.resize(size);
    return size > 0 && source.ReadAt(scratch.data(), size, offset) ? scratch.data() : nullptr;
}

}  // namespace

int BtrReader::Load(BtrPageSource& source) {
    // A reader can be loaded again, so everything from an earlier file is cleared before the first
    // return. The stores keep their old bytes, but no span points to them any more.
    m_version6 = false;
    m_pageSize = m_recordLength = m_physicalLength = m_keyCount = m_flags = 0;
    m_recordCount = m_pageCount = m_usageCount = 0;
    m_fcrPage = m_patPage = 0;
    m_allMapped = false;
    m_fcr = m_pat = {};
    const std::int64_t size = source.Size();
    if (size < 0) {
        return B_IO_ERROR;
    }
    if (size == 0) {
        return B_NOT_A_BTRIEVE_FILE;
    }
    std::vector<std::uint8_t> scratch;
    // A file shorter than the largest page gives a shorter head, so both loaders check its length
    // before they read fields.
    const auto headSize = static_cast<std::size_t>(std::min<std::int64_t>(size, kMaxPageSize));
    const std::uint8_t* headBytes = Look(source, headSize, 0, scratch);
    if (headBytes == nullptr) {
        return B_IO_ERROR;
    }
    const std::span<const std::uint8_t> head(headBytes, headSize);
    if (head.size() >= 4 && HasFcrSignature(head.data())) {
        return Load6(source, head, size);
    }
    // A damaged first control record: the second copy, at any page size, still marks the format.
    for (unsigned pageSize = kMinPageSize; pageSize <= kMaxPageSize; pageSize += kMinPageSize) {
        std::uint8_t signature[4];
        // The second copy is page 1, so it starts one page size into the file, and both pages must
        // fit: for 1024 the signature is sought at offset 1024 in a file of at least 2048 bytes.
        if (size >= 2 * static_cast<std::int64_t>(pageSize) && source.ReadAt(signature, 4, pageSize) &&
            HasFcrSignature(signature)) {
            return Load6(source, head, size);
        }
    }
    // With no signature at either place, the head alone decides whether this is the older format.
    return Load5(head, size);
}

int BtrReader::Load6(BtrPageSource& source, std::span<const std::uint8_t> first, std::int64_t size) {
    // The page size comes from the first copy; when that copy is damaged, every size the format
    // allows is tried for the second one.
    const unsigned stated =
        first.size() >= kFcrEnd && HasFcrSignature(first.data()) ? U16(first.data() + kFcrPageSize) : 0;
    std::array<unsigned, kMaxPageSize / kMinPageSize> allowed{};
    for (unsigned i = 0; i < allowed.size(); ++i) {
        allowed[i] = kMinPageSize * (i + 1);
    }
    // When the first copy states a plausible size the span covers just that local variable, and no
    // other size is tried.
    const std::span<const unsigned> sizes =
        IsValidPageSize(stated) ? std::span<const unsigned>(&stated, 1) : std::span<const unsigned>(allowed);
    // What is reported when no copy is usable: the first copy's fault when its page size is
    // plausible, else a page size error.
    int status = first.size() < kFcrEnd    ? B_IO_ERROR
                 : IsValidPageSize(stated) ? B_NOT_A_BTRIEVE_FILE
                                           : B_PAGE_SIZE_ERROR;
    bool found = false;
    std::vector<std::uint8_t> scratch[2];  // where each copy is read when the source does not hold it
    const std::uint8_t* current = nullptr;
    // The current copy, kept in place or moved with its scratch buffer into the store.
    auto keep = [&](std::vector<std::uint8_t>& store) {
        for (std::vector<std::uint8_t>& buffer : scratch) {
            // Moving a vector hands over its heap block without copying, so `current` still points
            // at the same bytes afterwards. When the source holds the page, no buffer matches and
            // the span stays on the source.
            if (!buffer.empty() && buffer.data() == current) {
                store = std::move(buffer);
            }
        }
        return std::span<const std::uint8_t>(current, m_pageSize);
    };
    for (unsigned pageSize : sizes) {
        for (unsigned copy = 0; copy < 2; ++copy) {
            // Only the first copy at its own stated size may replace the status prepared above;
            // faults met while guessing sizes say nothing about the file.
            const bool reportable = copy == 0 && pageSize == stated;
            const std::int64_t offset = static_cast<std::int64_t>(copy) * pageSize;
            if (offset + pageSize > size) {
                if (reportable) {
                    status = B_IO_ERROR;  // truncated inside the first page
                }
                continue;
            }
            const std::uint8_t* fcr = Look(source, pageSize, offset, scratch[copy]);
            // A failed read ends the load instead of falling back on the other copy, which could
            // be the older one and would pass for the current state.
            if (fcr == nullptr) {
                return B_IO_ERROR;
            }
            if (const int check = CheckFcr(fcr, pageSize); check != B_NO_ERROR) {
                if (reportable) {
                    status = check;
                }
                continue;
            }
            const std::uint32_t count = U32(fcr + kFcrUsageCount);
            // The first usable copy is taken whatever its count, even 0; after that only a higher
            // count wins. Counts 7 and 8 select copy 1, while 8 and 8 stay with copy 0.
            if (!found || count > m_usageCount) {
                found = true;
                m_pageSize = pageSize;
                m_fcrPage = copy;
                m_usageCount = count;
                current = fcr;
            }
        }
        // Both copies of a size are compared before the search stops, so the newer one is not
        // missed.
        if (found) {
            break;
        }
    }
    if (!found) {
        return status;
    }
    // This has to come before the allocation table is read: the loop below reuses the scratch
    // buffers and would overwrite a control record still lying in one of them.
    m_fcr = keep(m_fcrStore);

    m_version6 = true;
    // A partial page at the end is not counted: 10000 bytes in pages of 4096 make 2 pages.
    m_pageCount = static_cast<std::uint32_t>(std::min<std::int64_t>(size / m_pageSize, 0xFFFFFF));
    m_keyCount = U16(m_fcr.data() + kFcrKeyCount);
    m_recordLength = U16(m_fcr.data() + kFcrRecordLength);
    m_physicalLength = U16(m_fcr.data() + kFcrPhysicalLength);
    m_recordCount = Swapped32(m_fcr.data() + kFcrRecordCount);
    m_flags = U16(m_fcr.data() + kFcrUserFlags);
    m_allMapped = Swapped32(m_fcr.data() + kFcrPagesInUse) <= EntryCount() + 1;
    // From here on a failure leaves the fields above filled in, so callers must go by the status
    // and not by IsVersion6.
    if (m_pageCount < kFirstFreePage) {
        return B_IO_ERROR;
    }

    // The allocation table: the copy with the highest usage count that the control record covers.
    bool patFound = false;
    std::uint32_t patCount = 0;
    for (unsigned copy = 0; copy < 2; ++copy) {
        const std::uint8_t* pat = LookPage(source, kFirstPatPage + copy, scratch[copy]);
        if (pat == nullptr) {
            return B_IO_ERROR;
        }
        // A copy without its signature is passed over, since the other may do, but one that cannot
        // be read ends the load.
        if (pat[0] != 'P' || pat[1] != 'P') {
            continue;
        }
        const std::uint32_t count = U32(pat + kPatUsageCount);
        // A table counted above the control record belongs to a change that was not completed:
        // with a control count of 8, tables counted 7 and 9 give the one with 7.
        if (count <= m_usageCount && (!patFound || count > patCount)) {
            patFound = true;
            patCount = count;
            m_patPage = kFirstPatPage + copy;
            current = pat;
        }
    }
    if (!patFound) {
        return B_IO_ERROR;
    }
    m_pat = keep(m_patStore);
    return B_NO_ERROR;
}

int BtrReader::Load5(std::span<const std::uint8_t> head, std::int64_t size) {
    // No signature in this format: the control record starts with four zero bytes and holds a
    // page size and record lengths that fit together.
    if (head.size() < kFcrEnd || head[0] != 0 || head[1] != 0 || head[2] != 0 || head[3] != 0) {
        return B_NOT_A_BTRIEVE_FILE;
    }
    const unsigned pageSize = U16(head.data() + kFcrPageSize);
    if (pageSize == 0) {
        return B_NOT_A_BTRIEVE_FILE;
    }
    if (!IsValidPageSize(pageSize)) {
        return B_PAGE_SIZE_ERROR;
    }
    const unsigned recordLength = U16(head.data() + kFcrRecordLength);
    const unsigned physicalLength = U16(head.data() + kFcrPhysicalLength);
    // Unlike in 6.x, the slot may be just as long as the record, because StepFirst5 takes the
    // record from the very start of the slot.
    if (recordLength == 0 || physicalLength < recordLength || physicalLength > pageSize - kDataSlots) {
        return B_NOT_A_BTRIEVE_FILE;
    }
    // Fields are set only once the checks have passed. The version and flags keep the cleared
    // values from Load, which is what sends StepFirst to the 5.x scan.
    m_pageSize = pageSize;
    m_recordLength = recordLength;
    m_physicalLength = physicalLength;
    m_keyCount = U16(head.data() + kFcrKeyCount);
    m_recordCount = Swapped32(head.data() + kFcrRecordCount);
    m_pageCount = static_cast<std::uint32_t>(std::min<std::int64_t>(size / m_pageSize, 0xFFFFFF));
    // Page 0 is the control record, so a usable file needs at least one page after it.
    return m_pageCount < 2 ? B_IO_ERROR : B_NO_ERROR;
}

const std::uint8_t* BtrReader::LookPage(BtrPageSource& source, std::uint32_t physical,
                                        std::vector<std::uint8_t>& scratch) const {
    if (physical >= m_pageCount) {
        return nullptr;
    }
    // The product is taken in 64 bits: page 1048576 of 4096 bytes starts at 4 GiB, which 32 bits
    // cannot hold.
    return Look(source, m_pageSize, static_cast<std::int64_t>(physical) * m_pageSize, scratch);
}

BtrLayout::PageRef BtrReader::Entry(std::uint32_t logical) const {
    // The table is empty for 5.x and after a failed load, and then every number gives a default
    // reference. Entries are four bytes each and numbered from 1, so logical page 3 lies 8 bytes
    // after the first entry.
    if (logical < 1 || logical > EntryCount() || m_pat.size() < m_pageSize) {
        return {};
    }
    return GetPageRef(m_pat.data() + kPatEntries + 4 * (logical - 1));
}

int BtrReader::ReadDataPage(BtrPageSource& source, std::uint32_t logical,
                            std::vector<std::uint8_t>& page) const {
    const std::uint8_t* bytes = nullptr;
    if (const int status = LookDataPage(source, logical, page, bytes); status != B_NO_ERROR) {
        return status;
    }
    // Bytes that the source holds are copied, so the caller's `page` has the content either way;
    // bytes already read into it are left alone.
    if (bytes != page.data()) {
        page.assign(bytes, bytes + m_pageSize);
    }
    return B_NO_ERROR;
}

int BtrReader::LookDataPage(BtrPageSource& source, std::uint32_t logical, std::vector<std::uint8_t>& scratch,
                            const std::uint8_t*& page) const {
    const PageRef ref = Entry(logical);
    // An entry pointing below the first free page is refused, so that a damaged table cannot pass
    // off a control or table page as data.
    page =
        ref.type == kTypeData && ref.page >= kFirstFreePage ? LookPage(source, ref.page, scratch) : nullptr;
    if (page == nullptr) {
        return B_IO_ERROR;
    }
    // The page must also name itself: an entry for logical page 5 that leads to a page stamped 4
    // is an I/O error, not a record.
    const PageRef self = GetPageRef(page);
    if (self.type != kTypeData || self.page != logical || (U16(page + kDataUsage) & kDataPageBit) == 0) {
        return B_IO_ERROR;
    }
    return B_NO_ERROR;
}

int BtrReader::StepFirst(BtrPageSource& source, std::span<const std::uint8_t>& record,
                         std::vector<std::uint8_t>& scratch, Position& position) const {
    if (!m_version6) {
        return StepFirst5(source, record, scratch, position);
    }
    for (std::uint32_t logical = 1; logical <= EntryCount(); ++logical) {
        if (Entry(logical).type != kTypeData) {
            continue;
        }
        const std::uint8_t* page = nullptr;
        // A damaged data page stops the search; going on would return a later record as if it were
        // the first.
        if (const int status = LookDataPage(source, logical, scratch, page); status != B_NO_ERROR) {
            return status;
        }
        for (unsigned slot = 0; slot < SlotsPerPage(); ++slot) {
            // With slots of 102 bytes, slot 2 starts 204 bytes after the first one and its record
            // 2 bytes further on.
            const std::size_t offset = kDataSlots + static_cast<std::size_t>(slot) * m_physicalLength;
            if (U16(page + offset) != 0) {
                // Tested only once a live slot turns up, so a file of such a kind without records
                // ends with status 9 and not 30.
                if ((m_flags & kFlagsNotReadable) != 0) {
                    return B_NOT_A_BTRIEVE_FILE;  // the record is more than its fixed-length slot
                }
                record = std::span<const std::uint8_t>(page + offset + 2, m_recordLength);
                position = {logical, slot};
                return B_NO_ERROR;
            }
        }
    }
    return B_END_OF_FILE;
}

int BtrReader::StepFirst5(BtrPageSource& source, std::span<const std::uint8_t>& record,
                          std::vector<std::uint8_t>& scratch, Position& position) const {
    // Files of this format change pages in place: their data pages are the pages marked as such
    // that carry their own number, in physical order.
    if (m_recordCount == 0) {
        return B_END_OF_FILE;
    }
    for (std::uint32_t physical = 1; physical < m_pageCount; ++physical) {
        const std::uint8_t* page = LookPage(source, physical, scratch);
        if (page == nullptr) {
            return B_IO_ERROR;
        }
        // Both marks are needed: the data bit, and a page number equal to the place where the page
        // was found. Other pages are skipped without an error.
        if ((U16(page + kDataUsage) & kDataPageBit) != 0 && Swapped32(page) == physical) {
            record = std::span<const std::uint8_t>(page + kDataSlots, m_recordLength);
            position = {physical, 0};
            return B_NO_ERROR;
        }
    }
    return B_END_OF_FILE;
}
