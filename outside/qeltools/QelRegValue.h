#pragma once
// One named value of a registry key, read with a default and written with a type.
//
// Reads never fail: a missing value, a missing key or an unavailable registry give the default.
// Numbers read from numbers of either width; Get of a text reads plain and expandable texts
// unexpanded. A value of another type than the one asked gives the default. Writes create the
// key as needed and return false when the registry cannot be written.

#include <cstdint>

#include "foundation/Chaine.h"
#include "platform/QelRegistryDatabase.h"

class QelRegValue {
public:
    QelRegValue(QelRegistryDatabase::KeyPath key, Chaine name);

    // The text, or `defaultValue`. With acceptNumbers a number is given as its decimal text.
    Chaine Get(const Chaine& defaultValue, bool acceptNumbers) const;
    // A 32-bit number (a 64-bit value is cut to its low 32 bits).
    int Get(int defaultValue) const;
    bool GetBool(bool defaultValue) const;
    std::uint64_t GetQWord(std::uint64_t defaultValue) const;

    bool Set(const Chaine& text);
    bool Set(const char* text) { return Set(Chaine(text)); }
    bool Set(int value);
    bool SetBool(bool value);
    bool SetQWord(std::uint64_t value);
    bool SetExpandSZ(const Chaine& text);

    bool Exists() const;
    bool Delete();
    QelRegistryDatabase::Type GetType() const;
    const Chaine& Name() const noexcept { return m_name; }

private:
    QelRegistryDatabase::KeyPath m_key;
    Chaine m_name;
};
