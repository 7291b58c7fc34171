/*
 * Keeps a creation-ordered list in step with an index of iterators into it, so removal needs no
 * walk.
 */
#include "operations/QelCreatedObjects.h"

void QelCreatedObjects::Add(const Chaine& path) {
    // Otherwise emplace would keep the old entry and leave the new list node unindexed.
    Remove(path);
    m_index.emplace(path, m_order.insert(m_order.end(), path));
}

bool QelCreatedObjects::Remove(const Chaine& path) {
    const auto found = m_index.find(path);
    if (found == m_index.end()) {
        return false;
    }
    m_order.erase(found->second);
    m_index.erase(found);
    return true;
}

void QelCreatedObjects::RemoveAll() {
    m_index.clear();
    m_order.clear();
}
