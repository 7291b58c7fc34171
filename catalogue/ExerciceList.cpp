#include "catalogue/ExerciceList.h"

#include <algorithm>
#include <string>

namespace {
bool Before(const ExerciceList::Item& item, int n) noexcept {
    return item.number < n;
}
}  // namespace

const ExerciceList::Item* ExerciceList::Find(int n) const noexcept {
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), n, Before);
    return it != m_items.end() && it->number == n ? &*it : nullptr;
}

ExerciceList::Item& ExerciceList::Slot(int n) {
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), n, Before);
    if (it != m_items.end() && it->number == n) {
        return *it;
    }
    return *m_items.insert(it, Item{n, 0, 0, 0});
}

bool ExerciceList::SetName(int n, const Chaine& name) {
    if (const Item* item = Find(n); item != nullptr && NameView(*item) == name.View()) {
        return false;
    }
    const int changed = Slot(n).number;
    // The names text is made again, so that it holds no name that is gone.
    std::string names;
    for (Item& item : m_items) {
        const std::string_view text = item.number == changed ? name.View() : NameView(item);
        const auto offset = static_cast<std::uint32_t>(names.size());
        names += text;
        item.nameLength = static_cast<std::uint32_t>(text.size());
        item.nameOffset = offset;
    }
    m_names = Chaine(names);
    return true;
}

bool ExerciceList::SetVersion(int n, std::uint32_t version) {
    if (const Item* item = Find(n); item != nullptr && item->dicoVersion == version) {
        return false;
    }
    Slot(n).dicoVersion = version;
    return true;
}

bool ExerciceList::Equals(const Map& map) const {
    if (static_cast<std::size_t>(map.GetSize()) != m_items.size()) {
        return false;
    }
    for (int i = 0; i < map.GetSize(); ++i) {
        const Item& item = m_items[static_cast<std::size_t>(i)];
        const sExerciceInfos& infos = map.GetValueAt(i);
        if (map.GetKeyAt(i) != item.number || infos.dicoVersion != item.dicoVersion ||
            infos.name.View() != NameView(item)) {
            return false;
        }
    }
    return true;
}

void ExerciceList::Assign(const Map& map) {
    std::vector<Item> items;
    items.reserve(static_cast<std::size_t>(map.GetSize()));
    std::string names;
    for (int i = 0; i < map.GetSize(); ++i) {
        const sExerciceInfos& infos = map.GetValueAt(i);
        items.push_back({map.GetKeyAt(i), infos.dicoVersion, static_cast<std::uint32_t>(names.size()),
                         static_cast<std::uint32_t>(infos.name.GetLength())});
        names += infos.name.View();
    }
    m_items = std::move(items);
    m_names = Chaine(names);
}
