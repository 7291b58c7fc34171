#pragma once
// ExerciceList: the fiscal years that a catalogue entry caches (number, display name and
// dictionary version), kept compact because a catalogue holds one per folder: the numbers in
// ascending order in one array, every name in one shared text. Internal to the catalogue; no
// lock of its own (its entry locks it).

#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/sExerciceInfos.h"
#include "foundation/Chaine.h"
#include "foundation/FSortedMap.h"

class ExerciceList {
public:
    struct Item {
        int number;
        std::uint32_t dicoVersion;
        std::uint32_t nameOffset;  // in the names text
        std::uint32_t nameLength;
    };
    using Map = FSortedMap<int, sExerciceInfos>;

    bool IsEmpty() const noexcept { return m_items.empty(); }
    const std::vector<Item>& Items() const noexcept { return m_items; }
    // The highest number; the list must not be empty.
    int Last() const noexcept { return m_items.back().number; }
    // The fiscal year numbered n, or null.
    const Item* Find(int n) const noexcept;
    Chaine Name(const Item& item) const { return Chaine(NameView(item)); }

    // Adds n (empty name, version 0) when missing and sets its name / version; false when it
    // already had that name / version (nothing changed).
    bool SetName(int n, const Chaine& name);
    bool SetVersion(int n, std::uint32_t version);

    // The same numbers with the same names (byte for byte) and versions.
    bool Equals(const Map& map) const;
    void Assign(const Map& map);

private:
    std::string_view NameView(const Item& item) const noexcept {
        return m_names.View().substr(item.nameOffset, item.nameLength);
    }
    // The item numbered n, added in its place when missing.
    Item& Slot(int n);

    std::vector<Item> m_items;  // ascending numbers
    Chaine m_names;
};
