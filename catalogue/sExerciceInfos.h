#pragma once
// sExerciceInfos: what a catalogue entry caches about one fiscal year of its folder.

#include <cstdint>

#include "foundation/Chaine.h"

struct sExerciceInfos {
    Chaine name;                    // the display name ([Exercices] of the descriptor)
    std::uint32_t dicoVersion = 0;  // the version of the fiscal year's data dictionary; 0: none read

    friend bool operator==(const sExerciceInfos& a, const sExerciceInfos& b) {
        return a.dicoVersion == b.dicoVersion && a.name == b.name;
    }
};
