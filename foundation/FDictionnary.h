#pragma once
// FDictionnary: a sorted map keyed by Chaine, keys compared byte for byte (case matters).
// See FSortedMap for lookups and insertion; FDictionnaryNoCase for keys that ignore case.

#include "foundation/Chaine.h"
#include "foundation/FSortedMap.h"
#include "foundation/StandardComp.h"

template <class V>
class FDictionnary : public FSortedMap<Chaine, V, StandardComp> {
public:
    using FSortedMap<Chaine, V, StandardComp>::FSortedMap;
};
