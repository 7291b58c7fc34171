#pragma once
// FDictionnaryNoCase: a sorted map keyed by Chaine, keys compared ignoring case with the
// family's folding (StandardNCComp): keys that differ only in case are one key, and the key
// text first added is the one kept. See FSortedMap for lookups and insertion.
//
//     FDictionnaryNoCase<Chaine> vars;
//     vars.Set("App.ShortName", "Alpha");
//     vars.Get("APP.SHORTNAME");   // "Alpha"

#include "foundation/Chaine.h"
#include "foundation/FSortedMap.h"
#include "foundation/StandardComp.h"

template <class V>
class FDictionnaryNoCase : public FSortedMap<Chaine, V, StandardNCComp> {
public:
    using FSortedMap<Chaine, V, StandardNCComp>::FSortedMap;
};
