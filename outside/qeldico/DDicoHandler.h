#pragma once
// DDicoHandler: reads a dictionary file (format in DDicoFormat.h) and gives its version number.
//
// Load checks the whole file, whatever the mode; mode kLoadTables also keeps the tables, mode
// kLoadVersion (2) only the version. A file that is missing, unreadable, larger than
// DDicoFormat::kMaxFileSize or not a valid dictionary, and any other mode, are refused: Load
// gives null and the handler holds nothing (version 0).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/Chaine.h"
#include "outside/qeldico/DDicoTable.h"

class DDicoHandler {
public:
    enum : int { kLoadTables = 1, kLoadVersion = 2 };

    DDicoHandler() = default;

    // The dictionary at `path` (a family path): this handler when it was read, else null.
    const DDicoHandler* Load(const char* path, int mode);
    // The same for bytes already in memory.
    const DDicoHandler* Parse(std::string_view bytes, int mode);

    bool IsLoaded() const { return m_version != 0; }
    std::uint32_t GetVersion() const { return m_version; }
    const std::vector<DDicoTable>& Tables() const { return m_tables; }

    // The display text of a version number: "major.minor" with version = major * 100 + minor,
    // two digits for the minor ("5.02" for 502); "" for 0.
    static Chaine GetVersionDesc(std::uint32_t version);

private:
    void Reset();

    std::uint32_t m_version = 0;
    std::vector<DDicoTable> m_tables;
};
