#pragma once
// The entries of one directory whose names match a pattern, in the manner of FindFirstFile /
// FindNextFile.
//
// The pattern is the last component of the searched path: "*" and "?" as wildcards, letters
// ignoring case with the family's folding; "*" and "*.*" match every name. The entries "." and
// ".." are not given. Names are Windows-1252, composed (characters it cannot hold read as '?').

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/Chaine.h"

class QelDirectorySearch {
public:
    struct Entry {
        Chaine name;  // the name alone, without the directory
        bool directory = false;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
    };

    QelDirectorySearch();
    ~QelDirectorySearch();
    QelDirectorySearch(const QelDirectorySearch&) = delete;
    QelDirectorySearch& operator=(const QelDirectorySearch&) = delete;

    // Starts a search such as "C:\Data\*.qel" or "/data/Acme/*": true with the first matching
    // entry current; false with last error 2 when nothing matches, 3 when the directory does
    // not exist.
    bool FindFirst(const Chaine& pathWithPattern);
    // The next matching entry; false with last error 18 at the end.
    bool FindNext();
    void Close();

    const Entry& Current() const noexcept { return m_current; }
    const Chaine& Name() const noexcept { return m_current.name; }
    bool IsDirectory() const noexcept { return m_current.directory; }

    // Whether a name (Windows-1252) matches a pattern by the rules above.
    static bool Matches(std::string_view pattern, std::string_view name) noexcept;

private:
    struct State;
    std::unique_ptr<State> m_state;
    Entry m_current;
};
