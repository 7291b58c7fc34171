#include "outside/qeltools/QelOperatingSystem.h"

#include <sys/utsname.h>

QelOperatingSystem::QelOperatingSystem() {
    utsname name{};
    if (uname(&name) == 0) {
        m_description = Chaine::FromUtf8(std::string(name.sysname) + " " + name.release);
    }
}

const QelOperatingSystem& QelOperatingSystem::Local() {
    static const QelOperatingSystem local;
    return local;
}

bool QelOperatingSystem::ComControlIsAtLeast(int major, int minor) const {
    return major < kComControlMajor || (major == kComControlMajor && minor <= kComControlMinor);
}
