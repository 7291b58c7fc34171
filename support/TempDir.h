#pragma once
// A fresh directory below the system's temporary directory, removed with everything in it when
// the object goes away.

#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/Chaine.h"

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The directory, or a path below it, in the family's form (Windows-1252 bytes).
    Chaine Family(std::string_view relative = {}) const;
    // Writes a file below the directory (parents created) and returns its path.
    std::filesystem::path Write(std::string_view relative, std::string_view contents) const;
    std::string Read(std::string_view relative) const;

private:
    std::filesystem::path m_path;
};
