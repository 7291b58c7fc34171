#pragma once
// A real small file system (tmpfs) mounted at a directory, where the system lets this process
// mount one (tests skip otherwise); unmounted when the object goes away.

#include <filesystem>

class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& where, const char* size = "256k");
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    // Remounts it read-only (writes then fail with EROFS); false when that is refused.
    bool MakeReadOnly() const;

private:
    std::filesystem::path m_where;
    bool m_mounted = false;
};
