#pragma once
// QelCreatedObjects: the destination files and directories a copy or move run created, in
// creation order. Any of them leaves in O(log n) and the order of the others stays, so that a
// large folder's placeholders and directories can be let go one by one.

#include <list>
#include <map>
#include <vector>

#include "foundation/Chaine.h"

class QelCreatedObjects {
public:
    // Notes `path` as the newest creation (a path noted again moves to the end).
    void Add(const Chaine& path);
    // False when `path` was not noted.
    bool Remove(const Chaine& path);
    bool Contains(const Chaine& path) const { return m_index.contains(path); }
    bool IsEmpty() const { return m_order.empty(); }
    int GetSize() const { return static_cast<int>(m_order.size()); }
    // The paths from the newest creation to the oldest: a copy, which removals leave alone.
    std::vector<Chaine> NewestFirst() const { return {m_order.rbegin(), m_order.rend()}; }
    void RemoveAll();

private:
    std::list<Chaine> m_order;
    std::map<Chaine, std::list<Chaine>::iterator> m_index;  // byte for byte: case matters
};
