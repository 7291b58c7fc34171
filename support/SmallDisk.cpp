#include "support/SmallDisk.h"

#include <sys/mount.h>

#include <string>

SmallDisk::SmallDisk(const std::filesystem::path& where, const char* size) : m_where(where) {
    std::filesystem::create_directories(where);
    const std::string options = std::string("size=") + size;
    m_mounted = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (m_mounted) {
        ::umount2(m_where.c_str(), MNT_DETACH);
    }
}

bool SmallDisk::MakeReadOnly() const {
    return m_mounted && ::mount("tmpfs", m_where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
