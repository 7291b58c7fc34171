#pragma once
// FileList: what the file list of the file dialog shows for one folder and a set of patterns:
// the sub-directories, then the files whose name matches one of the patterns, each group in
// name order ignoring case. Hidden entries (names starting with ".") are left out, as Windows
// leaves out hidden files.
//
//     FileList list;
//     list.Load("/home/anne/Dossiers/Acme/", {"*.qel", "*.abc"});
//     for (const FileList::Item& item : list.Items()) ...

#include <vector>

#include "foundation/Chaine.h"

class FileList {
public:
    struct Item {
        Chaine name;  // the first column: the entry's name
        bool directory = false;
    };

    // Reads the folder (a family path) again. False, and an empty list, when it cannot be read.
    bool Load(const Chaine& folder, const std::vector<Chaine>& patterns);
    const std::vector<Item>& Items() const { return m_items; }
    int Count() const { return static_cast<int>(m_items.size()); }
    // The index of the first item of that name ignoring case, or -1.
    int Find(const Chaine& name) const;

    // Windows wildcard matching ignoring case: "*" any run of characters, "?" one character;
    // "*.*" also matches names without a dot.
    static bool Matches(const Chaine& name, const Chaine& pattern);
    // "*.qel;*.abc" -> {"*.qel", "*.abc"}; blanks around each pattern are dropped, empty ones too.
    static std::vector<Chaine> SplitPatterns(const Chaine& list);

private:
    std::vector<Item> m_items;
};
