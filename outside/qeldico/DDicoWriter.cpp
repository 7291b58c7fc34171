#include "outside/qeldico/DDicoWriter.h"

#include <algorithm>

#include "foundation/CaseFolding.h"
#include "platform/QelFileSystem.h"

namespace {

bool Acceptable(const char* name) {
    const std::string_view text = Chaine::ViewOf(name);
    if (text.empty() || text.size() > DDicoFormat::kMaxName) {
        return false;
    }
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

void PutU8(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFFu));
}
void PutU16(std::string& out, std::uint32_t v) {
    PutU8(out, v);
    PutU8(out, v >> 8);
}
void PutU32(std::string& out, std::uint32_t v) {
    PutU16(out, v);
    PutU16(out, v >> 16);
}
void PutName(std::string& out, const Chaine& name) {
    PutU8(out, static_cast<std::uint32_t>(name.GetLength()));
    out += name.View();
}

}  // namespace

bool DDicoWriter::AddTable(const char* name) {
    if (!Acceptable(name)) {
        return false;
    }
    for (const DDicoTable& table : m_tables) {
        if (CaseFolding::Equals(table.name.View(), name)) {
            return false;
        }
    }
    m_tables.push_back(DDicoTable{name, {}});
    return true;
}

bool DDicoWriter::AddField(const char* name, DDicoFormat::FieldType type, std::uint16_t width) {
    const auto code = static_cast<std::uint8_t>(type);
    if (m_tables.empty() || !Acceptable(name) || code == 0 || code > DDicoFormat::kLastFieldType ||
        m_tables.back().fields.size() >= 0xFFFF) {
        return false;
    }
    std::vector<DDicoField>& fields = m_tables.back().fields;
    for (const DDicoField& field : fields) {
        if (CaseFolding::Equals(field.name.View(), name)) {
            return false;
        }
    }
    fields.push_back(DDicoField{name, type, width});
    return true;
}

std::string DDicoWriter::Bytes() const {
    if (m_version == 0) {
        return {};
    }
    std::string body;
    for (const DDicoTable& table : m_tables) {
        PutName(body, table.name);
        PutU16(body, static_cast<std::uint32_t>(table.fields.size()));
        for (const DDicoField& field : table.fields) {
            PutName(body, field.name);
            PutU8(body, static_cast<std::uint32_t>(field.type));
            PutU16(body, field.width);
        }
    }
    std::string out(DDicoFormat::kMagic, 4);
    PutU16(out, DDicoFormat::kRevision);
    PutU16(out, 0);
    PutU32(out, m_version);
    PutU32(out, static_cast<std::uint32_t>(m_tables.size()));
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    PutU32(out, DDicoFormat::Crc32(body));
    return out + body;
}

bool DDicoWriter::Save(const char* path) const {
    const std::string bytes = Bytes();
    if (bytes.empty() || path == nullptr || IsIntResource(path)) {
        return false;
    }
    return QelFileSystem::WriteFileAtomic(path, bytes);
}
