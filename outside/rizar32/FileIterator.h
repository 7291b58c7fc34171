#pragma once
// FileIterator: the entries below a root directory whose names match include patterns and no
// exclude pattern.
//
// - Patterns hold '*' (any run of bytes) and '?' (one byte) and ignore case (the family's
//   folding), as the directory search matches them (QelDirectorySearch): a final ".*" also
//   matches a name without extension, so "*.*" matches every name and "Alpha.*" matches "Alpha".
//   Without include patterns every name matches.
//   Patterns apply to the entry's own name, not to its path.
// - Excludes win: an excluded entry is never listed, and an excluded directory is not entered.
//   A directory that matches no include pattern is still entered.
// - Directories are listed only with IncludeFolders(true).
// - Depth 0 (as constructed) walks everything below the root; depth n lists the entries of the
//   root and of the directories up to n levels below it (1: the root and the directories
//   directly below it). With EnterFolders(false) no directory is entered: the root's own
//   entries alone.
// - Order: a directory comes before its contents, and the names of one directory in the
//   family's order (CaseFolding::Compare), so that a walk from the end meets contents before
//   their directory.
// - Symbolic links are listed as what they point to (a dangling link as a file) and never
//   entered, so a walk cannot loop.
// - Full paths are the root joined with the relative path, "\" between the parts (QelPath::Join).
// - A root that does not exist or is not a directory yields nothing. A directory that cannot be
//   read (the root or one below it) yields nothing of its own and is remembered: Error() and
//   ErrorPath() tell the first one, so that a caller who must see everything can refuse.
// - Names are the exact family form of the names on disk (NativePath::FromNativeName), so that
//   a name Windows-1252 cannot hold still designates its own file.
// - SpecialPath() is the first listed entry that is neither a file nor a directory (a named
//   pipe, a socket, a device), which no copy may open.
// - With RememberListings(true), directories are listed as remembered listings
//   (QelDirectoryReader::Use::Remembered): under a memo, a walk for showing what it finds shares
//   its readings with the later listings of the same directories on its thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Chaine.h"

class FileIterator {
public:
    FileIterator();
    ~FileIterator();
    FileIterator(const FileIterator&) = delete;
    FileIterator& operator=(const FileIterator&) = delete;

    void SetRoot(const char* root);
    void AddNameInclude(const char* pattern);
    void AddNameExclude(const char* pattern);
    void IncludeFolders(bool include);
    void SetDepth(int depth);
    void EnterFolders(bool enter);
    void RememberListings(bool remember);
    int GetDepth() const { return m_depth; }

    // Every entry, in walk order.
    std::vector<Chaine> GetFiles();

    // The walk, one entry at a time: true while an entry was found.
    bool GetFirst();
    bool GetNext();
    // The full path of the current entry (empty before GetFirst and after the end).
    const Chaine& PathName() const { return m_current; }
    bool IsFolder() const { return m_currentIsFolder; }
    // The current entry's path on disk (the root's, then the names as they are there), whether
    // the entry is a symbolic link, and how many directories lie between the root and it (0 for
    // an entry of the root). Those directories are never links: links are not entered.
    const std::string& NativePathName() const { return m_currentNative; }
    bool IsLink() const { return m_currentIsLink; }
    int Level() const { return m_currentLevel; }

    // Whether `name` matches `pattern` by the rules above.
    static bool Matches(const char* pattern, const char* name);

    // Of the last walk: the platform's error code for the first directory that could not be
    // read (0: none) and its path; the first listed entry that is neither a file nor a directory.
    unsigned Error() const { return m_error; }
    const Chaine& ErrorPath() const { return m_errorPath; }
    const Chaine& SpecialPath() const { return m_special; }

private:
    struct Walk;
    struct Frame;
    // Reads a frame's directory, remembering the first failure.
    void Read(Frame& frame);
    // Keeps of the frame's directory the entries that the walk lists or enters, in walk order;
    // the errno value when it cannot be read whole (and then nothing).
    int ReadDirectory(Frame& frame) const;
    bool Included(std::string_view name) const;
    bool Excluded(std::string_view name) const;

    Chaine m_root;
    std::vector<Chaine> m_includes;
    std::vector<Chaine> m_excludes;
    bool m_folders = false;
    int m_depth = 0;
    bool m_enter = true;
    bool m_remember = false;
    std::unique_ptr<Walk> m_walk;
    Chaine m_current;
    std::string m_currentNative;
    bool m_currentIsFolder = false;
    bool m_currentIsLink = false;
    int m_currentLevel = 0;
    unsigned m_error = 0;
    Chaine m_errorPath;
    Chaine m_special;
};
