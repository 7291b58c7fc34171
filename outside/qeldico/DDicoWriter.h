#pragma once
// DDicoWriter: writes a dictionary file (format in DDicoFormat.h), for the tools that make them
// and for tests.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Chaine.h"
#include "outside/qeldico/DDicoTable.h"

class DDicoWriter {
public:
    explicit DDicoWriter(std::uint32_t version) : m_version(version) {}

    // Adds a table, then fields to the last table added. False for a name that the format does
    // not take (empty, too long, control bytes, already present ignoring case) or a field with
    // no table before it or of an unknown type.
    bool AddTable(const char* name);
    bool AddField(const char* name, DDicoFormat::FieldType type, std::uint16_t width);

    // The file's bytes; empty when the version is 0.
    std::string Bytes() const;
    // Writes the file (a family path) under a temporary name, flushed and renamed into place.
    bool Save(const char* path) const;

private:
    std::uint32_t m_version;
    std::vector<DDicoTable> m_tables;
};
