#include "platform/window/DialogTemplate.h"

#include <charconv>
#include <string>
#include <utility>

#include "foundation/QelResources.h"
#include "platform/window/WindowStyle.h"

Chaine DialogText::Text() const {
    return Text(QelResources::CurrentLanguage());
}

Chaine DialogText::Text(int language) const {
    return language == QelResources::kGerman && hasGerman ? german : french;
}

const DialogItem* DialogTemplate::Find(int itemId) const {
    for (const DialogItem& item : items) {
        if (item.id == itemId) {
            return &item;
        }
    }
    return nullptr;
}

namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and "quoted texts" (\", \\ and \n escaped); '#' outside quotes starts a
// comment. False for an unterminated quote.
bool Tokenise(std::string_view line, std::vector<Token>& out) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token t{"", true};
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    t.text += line[i + 1] == 'n' ? '\n' : line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    t.text += line[i++];
                }
            }
            if (!closed) {
                return false;
            }
            out.push_back(std::move(t));
        } else {
            Token t;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                t.text += line[i++];
            }
            out.push_back(std::move(t));
        }
    }
    return true;
}

bool ToInt(const std::string& s, int& value) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && p == s.data() + s.size();
}

struct NamedStyle {
    const char* name;
    DWORD bit;
};

constexpr NamedStyle kStyles[] = {
    {"visible", Style::kVisible},
    {"disabled", Style::kDisabled},
    {"tabstop", Style::kTabStop},
    {"border", Style::kBorder},
    {"vscroll", Style::kVScroll},
    {"hscroll", Style::kHScroll},
    {"caption", Style::kCaption},
    {"sysmenu", Style::kSysMenu},
    {"modalframe", Style::kModalFrame},
    {"centre", Style::kCentre},
    {"noprefix", Style::kNoPrefix},
    {"endellipsis", Style::kEndEllipsis},
    {"pathellipsis", Style::kPathEllipsis},
    {"readonly", Style::kReadOnly},
    {"password", Style::kPassword},
    {"autohscroll", Style::kAutoHScroll},
    {"default", Style::kDefaultButton},
    {"sorted", Style::kSorted},
    {"dropdownlist", Style::kDropDownList},
    {"ownerdrawfixed", Style::kOwnerDrawFixed},
    {"hasstrings", Style::kHasStrings},
    {"notify", Style::kNotify},
    {"nointegralheight", Style::kNoIntegralHeight},
    {"smooth", Style::kSmooth},
};

bool StyleBit(const std::string& word, DWORD& bit) {
    for (const NamedStyle& s : kStyles) {
        if (word == s.name) {
            bit = s.bit;
            return true;
        }
    }
    return false;
}

struct NamedKind {
    const char* name;
    CWnd::Kind kind;
    DWORD style;
};

constexpr NamedKind kKinds[] = {
    {"static", CWnd::Kind::kStatic, 0},
    {"icon", CWnd::Kind::kStatic, Style::kIcon},
    {"edit", CWnd::Kind::kEdit, 0},
    {"button", CWnd::Kind::kButton, 0},
    {"checkbox", CWnd::Kind::kButton, Style::kCheckBox},
    {"combo", CWnd::Kind::kComboBox, 0},
    {"comboex", CWnd::Kind::kComboBoxEx, 0},
    {"list", CWnd::Kind::kListBox, 0},
    {"checklist", CWnd::Kind::kCheckListBox, 0},
    {"listview", CWnd::Kind::kListView, 0},
    {"progress", CWnd::Kind::kProgress, 0},
};

// Reads the styles, "icon=N" and the texts ([fr] "..." [de "..."]) from tokens[first...].
bool ReadAttributes(const std::vector<Token>& tokens, std::size_t first, DWORD& style, DialogText& text,
                    UINT* icon, std::string& fault) {
    for (std::size_t i = first; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.quoted || t.text == "fr" || t.text == "de") {
            const bool german = !t.quoted && t.text == "de";
            if (!t.quoted) {
                if (i + 1 >= tokens.size() || !tokens[i + 1].quoted) {
                    fault = "a quoted text must follow " + t.text;
                    return false;
                }
                ++i;
            }
            const Chaine value = Chaine::FromUtf8(tokens[i].text);
            if (german) {
                text.german = value;
                text.hasGerman = true;
            } else {
                text.french = value;
            }
        } else if (icon != nullptr && t.text.starts_with("icon=")) {
            int n = 0;
            if (!ToInt(t.text.substr(5), n) || n <= 0 || n > 0xffff) {
                fault = "bad icon number " + t.text;
                return false;
            }
            *icon = static_cast<UINT>(n);
        } else {
            DWORD bit = 0;
            if (!StyleBit(t.text, bit)) {
                fault = "unknown word " + t.text;
                return false;
            }
            style |= bit;
        }
    }
    return true;
}

}  // namespace

std::optional<DialogTemplate> DialogTemplate::Parse(std::string_view text, Chaine* error) {
    DialogTemplate dlg;
    bool haveHeader = false;
    int lineNumber = 0;
    auto fail = [&](const std::string& fault) -> std::optional<DialogTemplate> {
        if (error != nullptr) {
            *error = Chaine::FromUtf8("line " + std::to_string(lineNumber) + ": " + fault);
        }
        return std::nullopt;
    };
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        std::vector<Token> tokens;
        if (!Tokenise(line, tokens)) {
            return fail("unterminated text");
        }
        if (tokens.empty()) {
            continue;
        }
        const std::string& head = tokens[0].text;
        if (tokens[0].quoted) {
            return fail("a line starts with a keyword");
        }
        if (head == "dialog") {
            int id = 0, w = 0, h = 0;
            if (tokens.size() != 4 || !ToInt(tokens[1].text, id) || !ToInt(tokens[2].text, w) ||
                !ToInt(tokens[3].text, h) || id <= 0 || w <= 0 || h <= 0) {
                return fail("expected: dialog <id> <width> <height>");
            }
            dlg.id = static_cast<UINT>(id);
            dlg.size = {w, h};
            haveHeader = true;
            continue;
        }
        if (!haveHeader) {
            return fail("the first line must be: dialog <id> <width> <height>");
        }
        std::string fault;
        if (head == "font") {
            int points = 0;
            if (tokens.size() != 3 || !tokens[1].quoted || !ToInt(tokens[2].text, points) || points <= 0) {
                return fail("expected: font \"<face>\" <points>");
            }
            dlg.fontFace = Chaine::FromUtf8(tokens[1].text);
            dlg.fontPoints = points;
        } else if (head == "style") {
            DialogText unused;
            if (!ReadAttributes(tokens, 1, dlg.style, unused, nullptr, fault) || !unused.french.IsEmpty()) {
                return fail(fault.empty() ? "no text on a style line" : fault);
            }
        } else if (head == "title") {
            DWORD unused = 0;
            if (!ReadAttributes(tokens, 1, unused, dlg.title, nullptr, fault) || unused != 0) {
                return fail(fault.empty() ? "no style on a title line" : fault);
            }
        } else {
            const NamedKind* kind = nullptr;
            for (const NamedKind& k : kKinds) {
                if (head == k.name) {
                    kind = &k;
                }
            }
            if (kind == nullptr) {
                return fail("unknown keyword " + head);
            }
            DialogItem item;
            item.kind = kind->kind;
            item.style = kind->style;
            int x = 0, y = 0, w = 0, h = 0;
            if (tokens.size() < 6 || !ToInt(tokens[1].text, item.id) || !ToInt(tokens[2].text, x) ||
                !ToInt(tokens[3].text, y) || !ToInt(tokens[4].text, w) || !ToInt(tokens[5].text, h) ||
                w < 0 || h < 0) {
                return fail("expected: " + head + " <id> <x> <y> <width> <height> ...");
            }
            if (item.id != -1 && dlg.Find(item.id) != nullptr) {
                return fail("control " + std::to_string(item.id) + " appears twice");
            }
            item.rect = {x, y, x + w, y + h};
            if (!ReadAttributes(tokens, 6, item.style, item.text, &item.icon, fault)) {
                return fail(fault);
            }
            dlg.items.push_back(std::move(item));
        }
    }
    if (!haveHeader) {
        if (error != nullptr) {
            *error = "no dialog line";
        }
        return std::nullopt;
    }
    return dlg;
}

std::optional<DialogTemplate> DialogTemplate::Load(UINT id, Chaine* error) {
    const std::string path = "dialogs/" + std::to_string(id) + ".dlg";
    const std::string_view data = QelResources::Data(path);
    if (data.empty()) {
        if (error != nullptr) {
            *error = Chaine::FromUtf8("no dialog template " + path);
        }
        return std::nullopt;
    }
    auto dlg = Parse(data, error);
    if (dlg && dlg->id != id) {
        if (error != nullptr) {
            *error = Chaine::FromUtf8(path + " describes another dialog");
        }
        return std::nullopt;
    }
    return dlg;
}
