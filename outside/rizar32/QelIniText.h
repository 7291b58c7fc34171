#pragma once
// QelIniText: the lines of an INI file held in memory, read and edited the way the Windows
// profile functions do, with every byte that an edit does not touch kept as it was.
//
// Reading rules:
// - A line ends at CR LF, LF or CR; each line keeps its own end so that a rewrite gives the same
//   bytes back. Any byte (NUL included) is allowed inside a line.
// - A header is a line whose first non-blank byte is '['; its name is what follows, up to the
//   first ']' (or the end of the line), trimmed of space, tab and vertical tab. "[]" names "".
// - A comment is a line whose first non-blank byte is ';'. There are no end-of-line comments.
// - A key line holds '='; its name is the text before the first '=' and its value the text
//   after it, both trimmed; then one outer pair of matching quotes is removed from the value.
// - Any other non-blank line is a line without value (the lists kept by AddLine / RemoveLine).
// - Lines before the first header belong to no section and cannot be reached.
// - Names ignore case (the family's folding). Only the first section of a name is searched, and
//   in it the first key of a name.
//
// Editing rules:
// - A new key goes right after the last key line of its section (after the header when there is
//   none); a new section goes at the end of the file, without a blank line before it.
// - Lines that an edit writes end with CR LF (a value replaced in place keeps its line's end); a
//   last line without a line end gets one when it is rewritten or a line is added after it, and
//   EndLastLine gives it one before a file is written.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QelIniText {
public:
    enum class Kind { Blank, Comment, Header, Key, Line };

    struct Line {
        std::string text;      // without its line end
        std::string_view end;  // "\r\n", "\n", "\r" or "" for a last line without one (static texts)
        Kind kind = Kind::Blank;
        std::string name;  // section name of a header, key name of a key line, the line itself
    };

    QelIniText() = default;
    static QelIniText Parse(std::string_view bytes);
    std::string Serialize() const;
    const std::vector<Line>& Lines() const { return m_lines; }

    // --- Reading ---
    bool HasSection(std::string_view section) const;
    // Each name once, in the order of the file.
    std::vector<std::string> SectionNames() const;
    // The keys of the first section of that name, each once, in file order.
    std::vector<std::string> KeyNames(std::string_view section) const;
    // The value of a key (trimmed, outer quotes removed), or nothing when it is absent.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The lines without value of a section, trimmed.
    std::vector<std::string> LinesOf(std::string_view section) const;

    // --- Editing ---
    // Every edit returns whether the text changed.
    // Replaces the value of an existing key in place or adds the key (and the section).
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);
    // Every line of that key in the section.
    bool DeleteKey(std::string_view section, std::string_view key);
    // Every section of that name, header, keys, lines without value and blank lines; comment
    // lines stay.
    bool DeleteSection(std::string_view section);
    // Removes the keys and lines without value of the section and keeps its header and comments.
    bool EmptySection(std::string_view section);
    // A line without value: added at the end of the section's entries unless it is there already
    // (ignoring case); the section is made when missing. Removing takes out every copy.
    bool AddLine(std::string_view section, std::string_view line);
    bool RemoveLine(std::string_view section, std::string_view line);
    // The section `from` of `source` replaces the first section `to` here (its header line here
    // is kept), or is appended (with the source's header when the names are equal). Its entries
    // and comments are copied byte for byte; trailing blank lines are left out. Nothing changes
    // when the source lacks the section.
    bool CopySection(const QelIniText& source, std::string_view from, std::string_view to);
    // Gives a last line without a line end one (CR LF), as a written file ends.
    void EndLastLine();

private:
    // Index of the first header of that name, or -1.
    int FindSection(std::string_view section) const;
    // One past the last line of the section starting at header `h` (the next header or the end).
    int SectionEnd(int h) const;
    // One past the last non-blank line of the section starting at header `h`.
    int ContentEnd(int h) const;
    int AppendSection(std::string_view section);
    void InsertLine(int at, Line line);

    std::vector<Line> m_lines;
};
