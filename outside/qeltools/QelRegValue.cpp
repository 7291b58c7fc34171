#include "outside/qeltools/QelRegValue.h"

#include <utility>

using QelRegistryDatabase::Type;
using QelRegistryDatabase::Value;

namespace {

Value Number(Type type, std::int64_t number) {
    Value value;
    value.type = type;
    value.number = number;
    return value;
}

Value Text(Type type, const Chaine& text) {
    Value value;
    value.type = type;
    value.bytes = text.Str();
    return value;
}

}  // namespace

QelRegValue::QelRegValue(QelRegistryDatabase::KeyPath key, Chaine name)
    : m_key(std::move(key)), m_name(std::move(name)) {}

Chaine QelRegValue::Get(const Chaine& defaultValue, bool acceptNumbers) const {
    const auto value = QelRegistryDatabase::Read(m_key, m_name);
    const auto text = value ? QelRegistryDatabase::AsText(*value, acceptNumbers) : std::nullopt;
    return text ? *text : defaultValue;
}

int QelRegValue::Get(int defaultValue) const {
    const auto value = QelRegistryDatabase::Read(m_key, m_name);
    const auto number = value ? QelRegistryDatabase::AsNumber(*value) : std::nullopt;
    return number ? static_cast<int>(static_cast<std::uint32_t>(*number)) : defaultValue;
}

bool QelRegValue::GetBool(bool defaultValue) const {
    const auto value = QelRegistryDatabase::Read(m_key, m_name);
    const auto number = value ? QelRegistryDatabase::AsNumber(*value) : std::nullopt;
    return number ? *number != 0 : defaultValue;
}

std::uint64_t QelRegValue::GetQWord(std::uint64_t defaultValue) const {
    const auto value = QelRegistryDatabase::Read(m_key, m_name);
    const auto number = value ? QelRegistryDatabase::AsNumber(*value) : std::nullopt;
    return number ? static_cast<std::uint64_t>(*number) : defaultValue;
}

bool QelRegValue::Set(const Chaine& text) {
    return QelRegistryDatabase::Write(m_key, m_name, Text(Type::Text, text));
}

bool QelRegValue::Set(int value) {
    // A DWORD holds the 32 bits; read back with Get(int) it is the same signed number.
    return QelRegistryDatabase::Write(m_key, m_name, Number(Type::DWord, static_cast<std::uint32_t>(value)));
}

bool QelRegValue::SetBool(bool value) {
    return QelRegistryDatabase::Write(m_key, m_name, Number(Type::DWord, value ? 1 : 0));
}

bool QelRegValue::SetQWord(std::uint64_t value) {
    return QelRegistryDatabase::Write(m_key, m_name, Number(Type::QWord, static_cast<std::int64_t>(value)));
}

bool QelRegValue::SetExpandSZ(const Chaine& text) {
    return QelRegistryDatabase::Write(m_key, m_name, Text(Type::ExpandableText, text));
}

bool QelRegValue::Exists() const {
    return QelRegistryDatabase::Read(m_key, m_name).has_value();
}

bool QelRegValue::Delete() {
    return QelRegistryDatabase::DeleteValue(m_key, m_name);
}

Type QelRegValue::GetType() const {
    const auto value = QelRegistryDatabase::Read(m_key, m_name);
    return value ? value->type : Type::None;
}
