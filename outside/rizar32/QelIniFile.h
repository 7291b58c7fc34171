#pragma once
// QelIniFile: an INI file opened, held in memory, and written back when it is closed.
//
// The members have the forms and results of the Windows profile functions of the same names;
// their last argument, the file name of those functions, is kept for the callers' form and is
// ignored: the file is the one given to Open. Section and key names ignore case, and surrounding
// blanks of the names given are dropped (" k " finds k). How lines are read and edited is told
// in QelIniText.h.
//
// The file's own rules on top of the Windows ones:
// - A write with an empty key and an empty value empties the section (its keys and lines
//   without value go, its header and comments stay).
// - ManageLines adds or removes a line without value; Section(name) = other.Section(name)
//   copies a whole section from one file to another.
// - Open reads the whole file. A read-only open of a missing file fails but leaves an empty,
//   readable object (every read gives its default). A writable open of a missing file succeeds
//   when its directory exists, and creates the file, empty, even if nothing is written.
// - Writes stay in memory and reach the disk at Close (or in the destructor), and only when
//   something changed. Several processes (and opens) may write one file at once and keep each
//   other's changes: Close takes the file's replace lock (QelReplaceLock: no lock file; Windows
//   clients of a shared drive do not see it), reads the file as it is then, applies this open's
//   own edits to it in their order (the keys written or removed, the sections removed, emptied
//   or copied, the lines added or removed), and writes the result; for one key the last to close
//   wins. The new content goes to a temporary file in the same directory, is flushed and renamed
//   over the old file, whose permissions it keeps, so that a reader sees the old file or the new
//   one, never a torn one; a written file ends with CR LF. A failure leaves the old file as it
//   was and makes Close return false (32 when another writer kept the lock too long). A
//   symbolic link stays a link: the file it names is replaced.
// - Writes refused: on a read-only or closed object, with a null section, and any text that
//   would change the structure of the file (a line break anywhere, a "]" in a section name, a
//   key with "=" or starting with ";" or "["). The old bytes are never touched by a refusal.
// - Files above kMaxFileSize bytes are refused by Open.
//
// Errors: GetLastError gives the Windows error code of the last failed Open or Close (2 file not
// found, 3 path not found, 5 access denied, 8 a file too large, 32 a file held exclusively by
// another open, 87 invalid parameter, 112 disk full, ...).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Chaine.h"
#include "outside/rizar32/QelIniText.h"

class QelIniFile {
public:
    static constexpr std::size_t kMaxFileSize = 64u << 20;

    // One section of a file, as a target or a source of a copy:
    // `to.Section("Infos") = from.Section("Infos");`
    class SectionRef {
    public:
        SectionRef(const SectionRef&) = default;
        // Copies the whole section of the source's file into this one (see CopySection).
        SectionRef& operator=(const SectionRef& source);

    private:
        friend class QelIniFile;
        SectionRef(const QelIniFile* file, QelIniFile* target, const char* name)
            : m_file(file), m_target(target), m_name(name) {}
        const QelIniFile* m_file;
        QelIniFile* m_target;  // null for a section of a const file
        Chaine m_name;
    };

    QelIniFile();
    // A copy holds its own content and writes its own changes when it is closed.
    QelIniFile(const QelIniFile& other);
    QelIniFile& operator=(const QelIniFile& other);
    virtual ~QelIniFile();  // closes, writing pending changes

    // Reads the file (a family path). `reserved` is always false. Closes a file open before.
    bool Open(const char* path, bool readOnly, bool reserved = false);
    // Writes pending changes and forgets the content; true when there was nothing to write or
    // the write succeeded. A closed object reads as an empty file.
    bool Close();
    bool IsOpen() const { return m_open; }
    bool IsReadOnly() const { return m_readOnly; }
    bool IsModified() const { return m_modified; }
    const Chaine& GetPath() const { return m_path; }
    int GetLastError() const { return m_lastError; }

    // --- The profile functions ---
    // The integer value of the key: leading blanks, a sign and decimal digits, modulo 2^32; a
    // value starting with no digit gives 0; a missing key or an empty value gives the default.
    unsigned int GetPrivateProfileIntA(const char* section, const char* key, int defaultValue,
                                       const char* file = "") const;
    // The value cut to size - 1 bytes, or the default (null: "", trailing spaces removed); the
    // result is the number of bytes copied. Size 0 copies nothing. A null section lists the
    // section names, a null key the keys of the section, each ended by a NUL and the list by a
    // second one; a list that does not fit is cut and gives size - 2.
    unsigned int GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                          char* buffer, unsigned int size, const char* file = "") const;
    // The value or the default, whole.
    Chaine GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                    const char* file = "") const;
    // Sets the value; a null value deletes the key, a null key the section, an empty key with an
    // empty value empties the section. Non-zero on success.
    int WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                   const char* file = "");

    // --- Sections and lines ---
    std::vector<Chaine> GetSectionNames() const;  // each once, in file order
    bool SectionExist(const char* section) const;
    // Removes every section of that name; true when the file no longer has it.
    bool RemoveSection(const char* section);
    // Adds (once) or removes (every copy of) a line without value. True when the section holds
    // the line (add) or no longer holds it (remove); false for a refused write.
    bool ManageLines(const char* section, const char* line, bool add);
    SectionRef Section(const char* name) { return SectionRef(this, this, name); }
    // The section of a const file, only to copy from.
    const SectionRef Section(const char* name) const { return SectionRef(this, nullptr, name); }
    // The section of `source` becomes the section of this file, all its keys, values, lines
    // without value and comments; false when the source lacks it or the write is refused.
    bool CopySection(const QelIniFile& source, const char* section);

    // The file's content as it would be written now.
    const QelIniText& Text() const { return m_text; }

private:
    // One edit of the text; true when it changed it.
    using Change = std::function<bool(QelIniText&)>;

    bool CanWrite() const;
    void Reset();
    bool CopySectionFrom(const QelIniFile& source, std::string_view from, std::string_view to);
    // Edits the text and keeps the edit for the write-back; whether the text changed.
    bool Apply(Change change);
    // Close's write: under the file's replace lock, this open's edits on the file as it is now.
    bool WriteBack();

    Chaine m_path;
    QelIniText m_text;
    std::string m_read;             // the bytes Open read
    std::vector<Change> m_changes;  // this open's own edits, in order
    bool m_open = false;
    bool m_readOnly = true;
    bool m_modified = false;
    int m_lastError = 0;
};
