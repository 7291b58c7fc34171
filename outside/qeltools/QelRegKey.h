#pragma once
// A key of the registry, designated by a name below a root or below another key.
//
// Roots are the standard predefined keys and the family's own root, each a separate tree. A key
// is not created by constructing it: writing a value (or Create) creates it with its parents,
// reading a missing key gives the defaults. Names ignore case (the family's folding) and keep
// the case they were created with. "\" separates the levels of a name.

#include <cstdint>
#include <vector>

#include "foundation/Chaine.h"
#include "outside/qeltools/QelRegValue.h"
#include "platform/QelRegistryDatabase.h"

using QelRegRoot = std::uint32_t;

inline constexpr QelRegRoot HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr QelRegRoot HKEY_CURRENT_USER = 0x80000001u;
inline constexpr QelRegRoot HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr QelRegRoot HKEY_USERS = 0x80000003u;
inline constexpr QelRegRoot HKEY_CURRENT_CONFIG = 0x80000005u;
// The root of the family's applications.
inline constexpr QelRegRoot HKEY_QEL_ROOT = QelRegistryDatabase::kFamilyRoot;

// Reads and writes of several keys seen by other processes all together or not at all (one
// transaction, QelRegistryDatabase::Batch): a write batch to replace a list, a read batch to
// read one state of it.
using QelRegBatch = QelRegistryDatabase::Batch;

class QelRegKey {
public:
    QelRegKey(const Chaine& name, QelRegRoot root);
    QelRegKey(const Chaine& name, const QelRegKey& parent);

    // The value `name` of this key ("" is the key's default value).
    QelRegValue operator[](const Chaine& valueName) const;

    bool Exists() const;
    // Creates the key and its missing parents.
    bool Create() const;
    // Deletes the key with all its sub-keys and values; true when it is gone.
    bool Delete() const;
    // The names of the direct sub-keys, in no particular order.
    std::vector<Chaine> SubKeys() const;
    std::vector<Chaine> ValueNames() const;

    QelRegRoot Root() const noexcept { return m_path.root; }
    // The names from the root, joined with "\".
    Chaine Name() const;
    const QelRegistryDatabase::KeyPath& Path() const noexcept { return m_path; }

private:
    QelRegistryDatabase::KeyPath m_path;
};
