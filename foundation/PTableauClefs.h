#pragma once
// PTableauClefs: a sorted array of unique keys under a comparison policy.
//
// With Chaine keys and StandardNCComp it is a set of names (paths, short names) that ignores
// case: "C:\Data" and "c:\DATA" are one key, and the first one added is the one kept.
//
//     PTableauClefs<Chaine, StandardNCComp> paths;
//     paths.Add("C:\\Data");
//     paths.Find("c:\\data");   // 0
//
// Lookups, insertion and the last-lookup hint are those of PUniqueT.

#include "foundation/PUniqueT.h"
#include "foundation/StandardComp.h"

template <class K, class Comp = StandardComp>
class PTableauClefs : public PUniqueT<K, Comp> {
public:
    using PUniqueT<K, Comp>::PUniqueT;
};
