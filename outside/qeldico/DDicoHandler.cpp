#include "outside/qeldico/DDicoHandler.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/CaseFolding.h"
#include "platform/QelFileSystem.h"

namespace {

// Reads little-endian integers from the bytes, failing once past the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    bool U8(std::uint8_t& out) { return Take(1, out); }
    bool U16(std::uint16_t& out) { return Take(2, out); }
    bool U32(std::uint32_t& out) { return Take(4, out); }
    bool Bytes(std::size_t n, std::string_view& out) {
        if (m_bytes.size() - m_pos < n) {
            return false;
        }
        out = m_bytes.substr(m_pos, n);
        m_pos += n;
        return true;
    }
    bool AtEnd() const { return m_pos == m_bytes.size(); }

private:
    template <typename T>
    bool Take(std::size_t n, T& out) {
        if (m_bytes.size() - m_pos < n) {
            return false;
        }
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_pos + i])) << (8 * i);
        }
        m_pos += n;
        out = static_cast<T>(v);
        return true;
    }

    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > DDicoFormat::kMaxName) {
        return false;
    }
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            return false;
        }
    }
    return true;
}

bool ReadName(Reader& reader, std::string_view& out) {
    std::uint8_t length = 0;
    return reader.U8(length) && reader.Bytes(length, out) && ValidName(out);
}

// Whether no two of the names are equal ignoring case (the names are sorted).
bool AllDistinct(std::vector<std::string_view>& names) {
    std::sort(names.begin(), names.end(), CaseFolding::Less{});
    return std::adjacent_find(names.begin(), names.end(), [](std::string_view a, std::string_view b) {
               return CaseFolding::Compare(a, b) == 0;
           }) == names.end();
}

// Reads one table, into `table` when it is given (only checked otherwise); `names` is scratch.
bool ReadTable(Reader& reader, std::string_view& tableName, DDicoTable* table,
               std::vector<std::string_view>& names) {
    std::uint16_t fieldCount = 0;
    if (!ReadName(reader, tableName) || !reader.U16(fieldCount)) {
        return false;
    }
    names.clear();
    for (std::uint16_t f = 0; f < fieldCount; ++f) {
        std::string_view name;
        std::uint8_t type = 0;
        std::uint16_t width = 0;
        if (!ReadName(reader, name) || !reader.U8(type) || !reader.U16(width) || type == 0 ||
            type > DDicoFormat::kLastFieldType) {
            return false;
        }
        names.push_back(name);
        if (table != nullptr) {
            table->fields.push_back({Chaine(name), static_cast<DDicoFormat::FieldType>(type), width});
        }
    }
    if (table != nullptr) {
        table->name = Chaine(tableName);
    }
    return AllDistinct(names);
}

}  // namespace

void DDicoHandler::Reset() {
    m_version = 0;
    m_tables.clear();
}

const DDicoHandler* DDicoHandler::Load(const char* path, int mode) {
    Reset();
    if (mode != kLoadTables && mode != kLoadVersion) {
        return nullptr;
    }
    std::string bytes;
    if (path == nullptr || IsIntResource(path) ||
        !QelFileSystem::ReadWholeFile(path, bytes, static_cast<std::int64_t>(DDicoFormat::kMaxFileSize))) {
        return nullptr;
    }
    return Parse(bytes, mode);
}

const DDicoHandler* DDicoHandler::Parse(std::string_view bytes, int mode) {
    Reset();
    if ((mode != kLoadTables && mode != kLoadVersion) || bytes.size() > DDicoFormat::kMaxFileSize) {
        return nullptr;
    }
    Reader header(bytes);
    std::string_view magic;
    std::uint16_t revision = 0;
    std::uint16_t flags = 0;
    std::uint32_t version = 0;
    std::uint32_t tableCount = 0;
    std::uint32_t bodySize = 0;
    std::uint32_t crc = 0;
    if (!header.Bytes(4, magic) || magic != std::string_view(DDicoFormat::kMagic, 4) ||
        !header.U16(revision) || revision != DDicoFormat::kRevision || !header.U16(flags) || flags != 0 ||
        !header.U32(version) || version == 0 || !header.U32(tableCount) || !header.U32(bodySize) ||
        !header.U32(crc) || bytes.size() - DDicoFormat::kHeaderSize != bodySize) {
        return nullptr;
    }
    const std::string_view body = bytes.substr(DDicoFormat::kHeaderSize);
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // The fuzz target skips the checksum so that it reaches the body's own checks.
    if (DDicoFormat::Crc32(body) != crc) {
        return nullptr;
    }
#else
    (void)crc;
#endif

    // Every table takes at least 4 bytes, which bounds the count before anything is reserved.
    if (tableCount > body.size() / 4 + 1) {
        return nullptr;
    }
    std::vector<DDicoTable> tables;
    std::vector<std::string_view> tableNames;
    std::vector<std::string_view> fieldNames;
    Reader reader(body);
    for (std::uint32_t t = 0; t < tableCount; ++t) {
        DDicoTable* table = nullptr;
        if (mode == kLoadTables) {
            table = &tables.emplace_back();
        }
        std::string_view name;
        if (!ReadTable(reader, name, table, fieldNames)) {
            return nullptr;
        }
        tableNames.push_back(name);
    }
    if (!AllDistinct(tableNames)) {
        return nullptr;
    }
    if (!reader.AtEnd()) {
        return nullptr;
    }
    m_version = version;
    m_tables = std::move(tables);
    return this;
}

Chaine DDicoHandler::GetVersionDesc(std::uint32_t version) {
    if (version == 0) {
        return Chaine();
    }
    return Chaine::Format("%u.%02u", version / 100, version % 100);
}
