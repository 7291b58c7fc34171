#pragma once
// The store behind the registry: a SQLite database of keys (a tree per root, names ignoring case
// with the family's folding) and typed values.
//
// The file is $QEL_REGISTRY, else $XDG_CONFIG_HOME/qel/registry.sqlite3 (~/.config when unset),
// created on first use with permissions 0600. WAL mode and a busy timeout let several
// processes write at once; every write is one transaction, and a Batch makes several one.
// Reads never take the write lock (the tables are made only in a new database). A database that
// cannot be opened or read (corrupt, not a database, no permission) is reported once on stderr
// and left untouched: reads then fail (ReadValue tells a failure from a missing value) and
// writes fail. Thread-safe; a process made by fork opens its own connection.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Chaine.h"

namespace QelRegistryDatabase {

// Value types, with the numbers of the Windows registry.
enum class Type : int {
    None = 0,
    Text = 1,            // REG_SZ
    ExpandableText = 2,  // REG_EXPAND_SZ
    Binary = 3,          // REG_BINARY
    DWord = 4,           // REG_DWORD
    QWord = 11,          // REG_QWORD
};

struct Value {
    Type type = Type::None;
    std::string bytes;        // texts (Windows-1252) and binary data
    std::int64_t number = 0;  // DWord and QWord
};

// The root of the family's applications (the other roots are the standard predefined keys).
inline constexpr std::uint32_t kFamilyRoot = 0x80000012u;

// A key: its root and the names from the root down ("A\B\C" is {"A","B","C"}).
struct KeyPath {
    std::uint32_t root = 0;
    std::vector<Chaine> names;
};

// A number stored as a number, or as a text that is entirely a decimal number.
std::optional<std::int64_t> AsNumber(const Value& value);
// A text value (plain or expandable, unexpanded); with acceptNumbers a number as decimal text.
std::optional<Chaine> AsText(const Value& value, bool acceptNumbers);

// Splits "A\B\C" (empty components ignored) and appends it to `base`.
KeyPath Join(const KeyPath& base, const Chaine& relative);

bool KeyExists(const KeyPath& key);
// Creates the key and its missing parents (the case of existing names is kept).
bool CreateKey(const KeyPath& key);
// Deletes the key with its sub-keys and values; true when it is gone (also when it never was).
bool DeleteKey(const KeyPath& key);
// The names of the direct sub-keys, in the case they were created with.
std::vector<Chaine> SubKeys(const KeyPath& key);
std::vector<Chaine> ValueNames(const KeyPath& key);

// How a read went: Missing when the key or the value does not exist, Failed when the registry
// could not be read (still busy after the time-out, not a database, damaged, an I/O error).
enum class Outcome { Found, Missing, Failed };
Outcome ReadValue(const KeyPath& key, const Chaine& valueName, Value& value);
// The value; nothing when it is missing or could not be read.
std::optional<Value> Read(const KeyPath& key, const Chaine& valueName);
// Creates the key as needed and writes the value, in one transaction.
bool Write(const KeyPath& key, const Chaine& valueName, const Value& value);
bool DeleteValue(const KeyPath& key, const Chaine& valueName);

// Reads and writes that other processes see all together or not at all: one transaction, and
// the connection kept by this thread until the batch ends. A write batch takes the write lock
// at once; a read batch sees one state of the database throughout, and never takes the write
// lock. Calls of this thread meanwhile join it (so does a batch inside it); a write that fails
// makes the whole batch roll back. Ok tells whether it began and nothing in it failed so far.
//
//     QelRegistryDatabase::Batch batch(true);
//     DeleteKey(list); ... Write(...) ...;
//     batch.Commit();  // false: nothing of it was kept
class Batch {
public:
    explicit Batch(bool write);
    ~Batch();  // rolls back unless committed
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    bool Ok() const;
    bool Commit();

private:
    bool End(bool commit);

    std::unique_lock<std::recursive_mutex> m_lock;
    bool m_ok = false;
    bool m_joined = false;
    bool m_done = false;
};

// False when the database could not be opened or read (the library then runs with defaults).
bool Available();
// The file in use.
std::string FileName();
// Closes the connection so that the next use opens the file named by the environment again.
void Reset();

}  // namespace QelRegistryDatabase
