#pragma once
// QelOperatingSystem: which features of the platform the library may use. The questions keep the
// Windows form (a version code, a common-controls version): this platform answers as a current
// desktop does, with themed controls and the default GUI font.

#include "foundation/Chaine.h"

class QelOperatingSystem {
public:
    // The version code this platform answers to (the code of the newest Windows generation the
    // library knows of); IsAtLeast is true for every code up to it.
    static constexpr unsigned kVersionCode = 0xA0;
    // The common-controls generation the window layer matches.
    static constexpr int kComControlMajor = 6;
    static constexpr int kComControlMinor = 10;

    static const QelOperatingSystem& Local();

    bool IsAtLeast(unsigned versionCode) const { return versionCode <= kVersionCode; }
    bool ComControlIsAtLeast(int major, int minor) const;
    // The kernel's name and release, e.g. "Linux 6.1.0" (for reports).
    const Chaine& Description() const { return m_description; }

private:
    QelOperatingSystem();
    Chaine m_description;
};
