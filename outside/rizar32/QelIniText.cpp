/*
 * Turns the bytes of an INI file into a vector of lines and back, and answers reads and edits by
 * walking that vector. Each line is classified once, when it is parsed or made, so later searches
 * look at its kind and name and not at its bytes. A query or edit first finds the header of its
 * section, then stays between it and the next header. Edits work on positions in the vector, which
 * hold only until the next insertion or removal, and lines they leave alone are written back with
 * their own text and end.
 */
#include "outside/rizar32/QelIniText.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "foundation/CaseFolding.h"

namespace {

constexpr std::string_view kBlanks = " \t\v";
constexpr const char* kLineEnd = "\r\n";

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(CaseFolding::Fold(static_cast<unsigned char>(c)));
    }
    return out;
}

// The order of the tests decides: "[a=b]" is a header and ";a=1" a comment, since the first byte
// is looked at before any '='. An unclosed "[Infos" still names "Infos", because a missing ']'
// makes substr take the whole rest. "=5" is a key with an empty name.
void Classify(QelIniText::Line& line) {
    using Kind = QelIniText::Kind;
    const std::string_view text = Trim(line.text);
    line.name.clear();
    if (text.empty()) {
        line.kind = Kind::Blank;
    } else if (text.front() == '[') {
        line.kind = Kind::Header;
        const std::string_view rest = text.substr(1);
        line.name = Trim(rest.substr(0, rest.find(']')));
    } else if (text.front() == ';') {
        line.kind = Kind::Comment;
    } else if (const auto eq = text.find('='); eq != std::string_view::npos) {
        line.kind = Kind::Key;
        line.name = Trim(text.substr(0, eq));
    } else {
        line.kind = Kind::Line;
        line.name = text;
    }
}

QelIniText::Line MakeLine(std::string text) {
    QelIniText::Line line;
    line.text = std::move(text);
    line.end = kLineEnd;
    Classify(line);
    return line;
}

bool IsEntry(QelIniText::Kind kind) {
    return kind == QelIniText::Kind::Key || kind == QelIniText::Kind::Line;
}

}  // namespace

QelIniText QelIniText::Parse(std::string_view bytes) {
    QelIniText ini;
    // One allocation for the usual file, whose lines end in "\n" or "\r\n", of just the lines it
    // holds (a descriptor's fits a small block of the allocator).
    const auto ends = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    // For "a\nb" this counts one '\n' and adds one for the unended "b", so 2 lines. A file with
    // lone CR ends can hold more lines than counted, and the vector then just grows. The empty
    // test comes first since back() needs a byte.
    ini.m_lines.reserve(ends + (bytes.empty() || bytes.back() == '\n' ? 0 : 1));
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            continue;
        }
        Line line;
        line.text = bytes.substr(start, i - start);
        // CR LF is taken as one end by stepping over the LF, which would otherwise give an extra
        // blank line: in "a\r\nb" the CR is at 1, i moves to 2 and the next line starts at 3.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            line.end = "\r\n";
            ++i;
        } else {
            line.end = c == '\r' ? "\r" : "\n";
        }
        Classify(line);
        ini.m_lines.push_back(std::move(line));
        start = i + 1;
    }
    if (start < bytes.size()) {
        Line line;
        line.text = bytes.substr(start);
        Classify(line);
        ini.m_lines.push_back(std::move(line));
    }
    return ini;
}

std::string QelIniText::Serialize() const {
    std::size_t size = 0;
    for (const Line& line : m_lines) {
        size += line.text.size() + line.end.size();
    }
    std::string out;
    out.reserve(size);
    for (const Line& line : m_lines) {
        out += line.text;
        out += line.end;
    }
    return out;
}

int QelIniText::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Header && CaseFolding::Equals(m_lines[i].name, section)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int QelIniText::SectionEnd(int h) const {
    int i = h + 1;
    while (i < static_cast<int>(m_lines.size()) && m_lines[i].kind != Kind::Header) {
        ++i;
    }
    return i;
}

// With a header at 0, entries at 1 and 2, a blank at 3 and the next header at 4, SectionEnd gives
// 4 and this gives 3. The bound h + 1 keeps the walk back from passing the header when the section
// holds only blanks.
int QelIniText::ContentEnd(int h) const {
    int end = SectionEnd(h);
    while (end > h + 1 && m_lines[end - 1].kind == Kind::Blank) {
        --end;
    }
    return end;
}

bool QelIniText::HasSection(std::string_view section) const {
    return FindSection(section) >= 0;
}

std::vector<std::string> QelIniText::SectionNames() const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const Line& line : m_lines) {
        // insert reports false for a folded name already seen, so "[A]" followed by "[a]" lists
        // only "A", the first spelling.
        if (line.kind == Kind::Header && seen.insert(Folded(line.name)).second) {
            names.push_back(line.name);
        }
    }
    return names;
}

std::vector<std::string> QelIniText::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const int h = FindSection(section);
    if (h < 0) {
        return names;
    }
    std::unordered_set<std::string> seen;
    for (int i = h + 1, end = SectionEnd(h); i < end; ++i) {
        if (m_lines[i].kind == Kind::Key && seen.insert(Folded(m_lines[i].name)).second) {
            names.push_back(m_lines[i].name);
        }
    }
    return names;
}

std::optional<std::string> QelIniText::Value(std::string_view section, std::string_view key) const {
    const int h = FindSection(section);
    if (h < 0) {
        return std::nullopt;
    }
    for (int i = h + 1, end = SectionEnd(h); i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind != Kind::Key || !CaseFolding::Equals(line.name, key)) {
            continue;
        }
        std::string_view value = Trim(std::string_view(line.text).substr(line.text.find('=') + 1));
        // Two bytes are needed so that a lone quote is not taken as its own partner. Trimming came
        // first, so blanks inside the quotes survive.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return std::nullopt;
}

std::vector<std::string> QelIniText::LinesOf(std::string_view section) const {
    std::vector<std::string> lines;
    const int h = FindSection(section);
    if (h >= 0) {
        for (int i = h + 1, end = SectionEnd(h); i < end; ++i) {
            if (m_lines[i].kind == Kind::Line) {
                lines.push_back(m_lines[i].name);
            }
        }
    }
    return lines;
}

// Accepts `at` from 0 to the number of lines. Lines from `at` on move down by one, so a caller's
// later indexes no longer fit.
void QelIniText::InsertLine(int at, Line line) {
    // A last line without a line end gets one before anything follows it.
    if (at > 0 && m_lines[at - 1].end.empty()) {
        m_lines[at - 1].end = kLineEnd;
    }
    if (line.end.empty()) {
        line.end = kLineEnd;
    }
    m_lines.insert(m_lines.begin() + at, std::move(line));
}

int QelIniText::AppendSection(std::string_view section) {
    const int at = static_cast<int>(m_lines.size());
    InsertLine(at, MakeLine("[" + std::string(section) + "]"));
    return at;
}

bool QelIniText::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    int h = FindSection(section);
    if (h < 0) {
        h = AppendSection(section);
    }
    int after = h + 1;  // where a new key goes: after the last entry of the section
    for (int i = h + 1, end = SectionEnd(h); i < end; ++i) {
        Line& line = m_lines[i];
        if (line.kind == Kind::Key && CaseFolding::Equals(line.name, key)) {
            std::string text = line.name + "=" + std::string(value);
            // Compares the whole line, not the value: setting 1 on "k = 1" rewrites it to "k=1"
            // and counts as a change, while on "k=1" nothing happens. The name keeps the spelling
            // of the file.
            if (text == line.text) {
                return false;
            }
            line.text = std::move(text);
            if (line.end.empty()) {
                line.end = kLineEnd;  // a rewritten last line ends as written lines do
            }
            return true;
        }
        // Comments and blank lines do not move the spot, so a new key lands before those that
        // close the section: with the header at 0, a key at 1 and a blank at 2, it goes to 2.
        if (IsEntry(line.kind)) {
            after = i + 1;
        }
    }
    InsertLine(after, MakeLine(std::string(key) + "=" + std::string(value)));
    return true;
}

bool QelIniText::DeleteKey(std::string_view section, std::string_view key) {
    const int h = FindSection(section);
    if (h < 0) {
        return false;
    }
    bool changed = false;
    // Walks backwards so that an erase shifts only lines already looked at.
    for (int i = SectionEnd(h) - 1; i > h; --i) {
        if (m_lines[i].kind == Kind::Key && CaseFolding::Equals(m_lines[i].name, key)) {
            m_lines.erase(m_lines.begin() + i);
            changed = true;
        }
    }
    return changed;
}

// Each pass removes a header, so the search for the next one of that name comes to an end. Kept
// comments then lie under whatever header precedes them: deleting B from "[A]", "[B]", ";x", "k=1"
// leaves "[A]", ";x".
bool QelIniText::DeleteSection(std::string_view section) {
    bool changed = false;
    for (int h = FindSection(section); h >= 0; h = FindSection(section)) {
        for (int i = SectionEnd(h) - 1; i >= h; --i) {
            if (m_lines[i].kind != Kind::Comment) {
                m_lines.erase(m_lines.begin() + i);
            }
        }
        changed = true;
    }
    return changed;
}

bool QelIniText::EmptySection(std::string_view section) {
    const int h = FindSection(section);
    if (h < 0) {
        return false;
    }
    bool changed = false;
    for (int i = SectionEnd(h) - 1; i > h; --i) {
        if (IsEntry(m_lines[i].kind)) {
            m_lines.erase(m_lines.begin() + i);
            changed = true;
        }
    }
    return changed;
}

bool QelIniText::AddLine(std::string_view section, std::string_view line) {
    int h = FindSection(section);
    if (h < 0) {
        h = AppendSection(section);
    }
    int after = h + 1;
    for (int i = h + 1, end = SectionEnd(h); i < end; ++i) {
        if (m_lines[i].kind == Kind::Line && CaseFolding::Equals(m_lines[i].name, line)) {
            return false;
        }
        if (IsEntry(m_lines[i].kind)) {
            after = i + 1;
        }
    }
    InsertLine(after, MakeLine(std::string(line)));
    return true;
}

// Compares with the trimmed name of the line, so the argument has to come trimmed: "foo" removes "
// foo", whereas "foo " does not.
bool QelIniText::RemoveLine(std::string_view section, std::string_view line) {
    const int h = FindSection(section);
    if (h < 0) {
        return false;
    }
    bool changed = false;
    for (int i = SectionEnd(h) - 1; i > h; --i) {
        if (m_lines[i].kind == Kind::Line && CaseFolding::Equals(m_lines[i].name, line)) {
            m_lines.erase(m_lines.begin() + i);
            changed = true;
        }
    }
    return changed;
}

bool QelIniText::CopySection(const QelIniText& source, std::string_view from, std::string_view to) {
    const int sh = source.FindSection(from);
    if (sh < 0) {
        return false;
    }
    // Copied first: the source may be this text.
    const std::vector<Line> body(source.m_lines.begin() + sh + 1,
                                 source.m_lines.begin() + source.ContentEnd(sh));
    // Equal names keep the source's header line with its spelling, anything after the ']' and its
    // line end; otherwise a fresh header is built.
    const Line header =
        CaseFolding::Equals(from, to) ? source.m_lines[sh] : MakeLine("[" + std::string(to) + "]");
    int h = FindSection(to);
    if (h < 0) {
        h = static_cast<int>(m_lines.size());
        InsertLine(h, header);
    } else {
        // Trailing blank lines of the target stay outside both the comparison and the erase, so
        // the gap before the next section is kept.
        const std::vector<Line> old(m_lines.begin() + h + 1, m_lines.begin() + ContentEnd(h));
        const auto same = [](const Line& a, const Line& b) { return a.text == b.text && a.end == b.end; };
        if (std::equal(old.begin(), old.end(), body.begin(), body.end(), same)) {
            return false;
        }
        m_lines.erase(m_lines.begin() + h + 1, m_lines.begin() + ContentEnd(h));
    }
    // Each insertion goes one further down, which keeps the order of the source, and InsertLine
    // gives an end to a copied line that had none.
    for (std::size_t i = 0; i < body.size(); ++i) {
        InsertLine(h + 1 + static_cast<int>(i), body[i]);
    }
    return true;
}

// A text without lines stays empty, so no stray line end is written for an empty file.
void QelIniText::EndLastLine() {
    if (!m_lines.empty() && m_lines.back().end.empty()) {
        m_lines.back().end = kLineEnd;
    }
}
