#pragma once
// The byte layout of record files in the Btrieve 6.x page format, as far as the engine reads and
// writes it: the File Control Record (FCR, pages 0 and 1), the first Page Allocation Table pair
// (PAT, pages 2 and 3) and fixed-length data pages. All integers little-endian; a "swapped" u32
// is stored high 16-bit word first, each word little-endian.

#include <cstddef>
#include <cstdint>

namespace BtrLayout {

// Page sizes the engine handles: multiples of 512 up to 4096, as the 6.x format allows.
constexpr unsigned kMinPageSize = 512;
constexpr unsigned kMaxPageSize = 4096;
constexpr bool IsValidPageSize(unsigned size) {
    return size >= kMinPageSize && size <= kMaxPageSize && size % kMinPageSize == 0;
}

// --- FCR ---
constexpr std::size_t kFcrUsageCount = 0x04;      // u32
constexpr std::size_t kFcrPageSize = 0x08;        // u16
constexpr std::size_t kFcrKeyCount = 0x14;        // u16
constexpr std::size_t kFcrRecordLength = 0x16;    // u16
constexpr std::size_t kFcrPhysicalLength = 0x18;  // u16: record + its 2-byte usage count (6.x)
constexpr std::size_t kFcrRecordCount = 0x1A;     // swapped u32
constexpr std::size_t kFcrPagesInUse = 0x26;      // swapped u32: highest logical page in use + 1
constexpr std::size_t kFcrVersion = 0x4A;         // u16: 0x0600, 0x0610, ...
constexpr std::size_t kFcrPagesInUseX4 = 0x4E;    // u16, 4 x (pages in use + 1), observed
constexpr std::size_t kFcrLowestFree = 0x52;      // u16, lowest free logical page, observed
constexpr std::size_t kFcrFreeSlot = 0x9C;        // swapped u32, head of the free slot chain
constexpr std::size_t kFcrUserFlags = 0x106;      // u16
constexpr std::size_t kFcrEnd = 0x108;            // the FCR fields lie in the first 512 bytes

// File flags whose records the engine does not read: variable-length, compressed, key-only.
constexpr std::uint16_t kFlagsNotReadable = 0x01 | 0x08 | 0x10;

// --- PAT ---
constexpr std::size_t kPatPairNumber = 0x02;  // u16
constexpr std::size_t kPatUsageCount = 0x04;  // u32
constexpr std::size_t kPatEntries = 0x08;     // 4-byte entries, the first for logical page 1
constexpr unsigned kFirstPatPage = 2;         // the pair's two copies: physical pages 2 and 3
constexpr unsigned kFirstFreePage = 4;        // data pages start here
constexpr unsigned PatEntryCount(unsigned pageSize) {
    return pageSize / 4 - 2;
}

// PAT entry types.
constexpr std::uint8_t kTypeFree = 0;
constexpr std::uint8_t kTypeData = 'D';

// --- Data page ---
constexpr std::size_t kDataUsage = 0x04;  // u16 with bit 0x8000 set
constexpr std::size_t kDataSlots = 0x06;  // slots of the physical record length
constexpr std::uint16_t kDataPageBit = 0x8000;
constexpr std::uint32_t kNoSlot = 0xFFFFFFFF;  // end of the free slot chain

// --- Creation block of Create (16 bytes) ---
constexpr std::size_t kCreateLength = 16;
constexpr std::size_t kCreateRecordLength = 0;  // u16
constexpr std::size_t kCreatePageSize = 2;      // u16
constexpr std::size_t kCreateIndexCount = 4;    // u8
constexpr std::size_t kCreateVersion = 5;       // u8: 0x60 = 6.0 (0: the engine's default, 6.0)
constexpr std::size_t kCreateFlags = 10;        // u16
constexpr std::size_t kCreateDupPointers = 12;  // u8
constexpr std::size_t kCreatePrealloc = 14;     // u16
constexpr std::uint8_t kVersion60 = 0x60;

// --- Codecs ---
inline std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint32_t Swapped32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(U16(p)) << 16) | U16(p + 2);
}
inline void PutU16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}
inline void PutSwapped32(std::uint8_t* p, std::uint32_t v) {
    PutU16(p, v >> 16);
    PutU16(p + 2, v);
}

// A PAT entry (and a data page's own header): the physical page as [bits 16-23][type]
// [bits 0-7][bits 8-15].
struct PageRef {
    std::uint32_t page = 0;
    std::uint8_t type = kTypeFree;
};
inline PageRef GetPageRef(const std::uint8_t* p) {
    return {static_cast<std::uint32_t>(p[2]) | (static_cast<std::uint32_t>(p[3]) << 8) |
                (static_cast<std::uint32_t>(p[0]) << 16),
            p[1]};
}
inline void PutPageRef(std::uint8_t* p, PageRef ref) {
    p[0] = static_cast<std::uint8_t>(ref.page >> 16);
    p[1] = ref.type;
    p[2] = static_cast<std::uint8_t>(ref.page);
    p[3] = static_cast<std::uint8_t>(ref.page >> 8);
}

}  // namespace BtrLayout
