#pragma once
// BtrReader: the current state of a record file, read through its current control record and
// allocation table, and the records it holds.
//
// Files of the 6.x format are read through the FCR copy with the higher usage count and the PAT
// copy with the highest usage count not above it, so that the pages of an interrupted change
// (stamped with a higher count) are never seen. Older 5.x files, which have neither, are read by
// scanning their data pages; the engine only reads them.
//
// The reader looks at the pages its source holds in memory in place (the control record and
// allocation table it keeps among them): it is used while its source lives.
//
// Every read is bounded by the file's size and the page size; a damaged file gives a status:
// 30 not a record file (zero length, no signature, a format the engine does not read), 24 page
// size error, 2 I/O error (truncated or inconsistent). Records of variable length, compressed
// or key-only files are not read either (30 at Step First), though such files open.

#include <cstdint>
#include <span>
#include <vector>

#include "outside/btrieve/BtrLayout.h"
#include "outside/btrieve/BtrPageSource.h"

class BtrReader {
public:
    // A record's place: its logical data page (6.x) or physical page (5.x), and its slot.
    struct Position {
        std::uint32_t page = 0;
        unsigned slot = 0;
    };

    BtrReader() = default;
    BtrReader(const BtrReader&) = delete;
    BtrReader& operator=(const BtrReader&) = delete;

    // Reads the control record and the allocation table. Status 0 when the file can be read.
    int Load(BtrPageSource& source);

    // The first live record in page order: status 0 and `record` on its bytes (record length
    // bytes, in place in the source or in `scratch`), 9 when the file holds none.
    int StepFirst(BtrPageSource& source, std::span<const std::uint8_t>& record,
                  std::vector<std::uint8_t>& scratch, Position& position) const;

    // The data page of a logical page (6.x), validated: status 0, or 2 when it is damaged.
    int ReadDataPage(BtrPageSource& source, std::uint32_t logical, std::vector<std::uint8_t>& page) const;

    bool IsVersion6() const { return m_version6; }
    unsigned PageSize() const { return m_pageSize; }
    unsigned RecordLength() const { return m_recordLength; }
    unsigned PhysicalLength() const { return m_physicalLength; }
    unsigned SlotsPerPage() const { return (m_pageSize - BtrLayout::kDataSlots) / m_physicalLength; }
    unsigned KeyCount() const { return m_keyCount; }
    unsigned Flags() const { return m_flags; }  // the file flags of Create (6.x)
    std::uint32_t RecordCount() const { return m_recordCount; }
    std::uint32_t PageCount() const { return m_pageCount; }  // whole physical pages in the file

    // 6.x only: the current copies and what they map.
    unsigned FcrPage() const { return m_fcrPage; }
    std::uint32_t UsageCount() const { return m_usageCount; }
    unsigned PatPage() const { return m_patPage; }
    std::span<const std::uint8_t> Fcr() const { return m_fcr; }
    std::span<const std::uint8_t> Pat() const { return m_pat; }
    // The entry of logical page `logical` (1-based) of the first PAT pair.
    BtrLayout::PageRef Entry(std::uint32_t logical) const;
    unsigned EntryCount() const { return BtrLayout::PatEntryCount(m_pageSize); }
    // The FCR's logical pages in use lie within the first PAT pair: the engine can map them all.
    bool MapsAllPages() const { return m_allMapped; }

private:
    int Load6(BtrPageSource& source, std::span<const std::uint8_t> first, std::int64_t size);
    int Load5(std::span<const std::uint8_t> head, std::int64_t size);
    // A page of the file, in place in the source or read into `scratch`; null beyond the file's
    // pages or when it cannot be read.
    const std::uint8_t* LookPage(BtrPageSource& source, std::uint32_t physical,
                                 std::vector<std::uint8_t>& scratch) const;
    // ReadDataPage, with `page` set to the page in place or in `scratch`.
    int LookDataPage(BtrPageSource& source, std::uint32_t logical, std::vector<std::uint8_t>& scratch,
                     const std::uint8_t*& page) const;
    int StepFirst5(BtrPageSource& source, std::span<const std::uint8_t>& record,
                   std::vector<std::uint8_t>& scratch, Position& position) const;

    bool m_version6 = false;
    unsigned m_pageSize = 0;
    unsigned m_recordLength = 0;
    unsigned m_physicalLength = 0;
    unsigned m_keyCount = 0;
    unsigned m_flags = 0;
    std::uint32_t m_recordCount = 0;
    std::uint32_t m_pageCount = 0;
    unsigned m_fcrPage = 0;
    std::uint32_t m_usageCount = 0;
    unsigned m_patPage = 0;
    bool m_allMapped = false;
    // The current copies, in the source or in the stores when the source does not hold them.
    std::span<const std::uint8_t> m_fcr;
    std::span<const std::uint8_t> m_pat;
    std::vector<std::uint8_t> m_fcrStore;
    std::vector<std::uint8_t> m_patStore;
};
