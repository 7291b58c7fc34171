#pragma once
// The dictionary file format ("*.dic"): the tables and fields of an application's data, and the
// version number of that layout. Integers are little-endian.
//
// Header, 24 bytes:
//   0   4  magic "QDIC"
//   4   2  format revision: 1
//   6   2  flags: 0
//   8   4  dictionary version, 1 or more (shown by DDicoHandler::GetVersionDesc)
//   12  4  number of tables
//   16  4  size of the body in bytes (the file is exactly header + body)
//   20  4  CRC-32 (the zip/IEEE polynomial) of the body
// Body, the tables one after the other:
//   1 byte name length (1..kMaxName), the name (Windows-1252, no control bytes), 2 bytes field count,
//   then per field: 1 byte name length, the name, 1 byte type (FieldType), 2 bytes width.
// Table names are unique ignoring case, and so are field names within a table.
//
// Anything else (other magic, revision or flags, sizes that disagree, a wrong checksum, names
// out of bounds, unknown types, bytes left over) is not a dictionary.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace DDicoFormat {

inline constexpr char kMagic[4] = {'Q', 'D', 'I', 'C'};
inline constexpr std::uint16_t kRevision = 1;
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kMaxName = 64;
inline constexpr std::size_t kMaxFileSize = 16u << 20;

enum class FieldType : std::uint8_t {
    Text = 1,
    Integer = 2,
    Decimal = 3,
    Date = 4,
    Time = 5,
    Boolean = 6,
    Binary = 7,
};
inline constexpr std::uint8_t kLastFieldType = 7;

std::uint32_t Crc32(std::string_view bytes) noexcept;

}  // namespace DDicoFormat
