#pragma once
// The names of the directories searched last, by their case-folded form, so that creating many
// files in one directory does not read the whole directory again for each new name (a copy of a
// directory of n files would read n² entries).
//
// A directory's names are trusted only while its modification and change times are those it
// had when they were read, or those it had right after a change that this process made and
// noted (NoteAdded); a change by any other program therefore shows at the next search. Names
// are remembered only where every later change is sure to change those times: on file systems
// with fine-grained times (Linux 6.13 and later), or when the times are older than the current
// tick of the coarse clock that other file systems take them from.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DirectoryNameCache {

// The form under which names are compared: Windows-1252, composed (NFC) and folded. Entries that
// Windows-1252 cannot hold have none (they can never match ignoring case), and such a wanted name
// has the empty key, which matches nothing.
std::string WantedKey(std::string_view utf8Name);
std::optional<std::string> EntryKey(std::string_view utf8Name);

// The entries of a directory (as given by `status`, taken before they were read) whose key is
// `key`, in the order they were read; nullopt when the directory is not remembered or changed.
std::optional<std::vector<std::string>> Find(const struct stat& status, const std::string& key);
// Whether a name missing from the remembered names of the directory (as given by `status`) is
// surely missing, without reading the directory again: only in a directory that this process
// created (NoteCreated), as a copy creates its destinations, which no other program fills
// meanwhile. Elsewhere another program may have added the name right before a change of this
// process that was noted, and the times would not show it.
bool TrustsMisses(const struct stat& status);
// Notes a directory that this process has just created (native path).
void NoteCreated(const std::string& directory);
// Remembers the entries of `directory` read after `status` was taken.
void Remember(const std::string& directory, const struct stat& status,
              const std::vector<std::string>& entries);

// Around a change of this process to the entry at `path` (native), made between construction
// and Added or Removed, which keeps the remembered names valid when nothing else changed them
// since they were last checked:
//
//     DirectoryNameCache::Change change(native);
//     if (::unlink(native.c_str()) == 0) change.Removed();
class Change {
public:
    explicit Change(const std::string& path);
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    void Added() const;
    void Removed() const;
    // The entry now has the name `to` in the same directory.
    void Renamed(std::string_view to) const;

private:
    std::string m_directory;
    std::string m_name;
    struct stat m_before {};
    unsigned m_events = 0;
    bool m_known = false;
};

// The same around a rename of the entry at `from` to `to` (native), in one directory or from one
// to another, made between construction and Moved:
//
//     DirectoryNameCache::Move move(source, target);
//     if (::rename(source.c_str(), target.c_str()) == 0) move.Moved();
class Move {
public:
    Move(const std::string& from, const std::string& to);
    ~Move();
    Move(const Move&) = delete;
    Move& operator=(const Move&) = delete;
    void Moved() const;

private:
    std::string m_fromDirectory, m_fromName, m_toDirectory, m_toName;
    struct stat m_fromBefore {
    }, m_toBefore{};
    unsigned m_events = 0;
    bool m_fromKnown = false;
    bool m_toKnown = false;
};

}  // namespace DirectoryNameCache
