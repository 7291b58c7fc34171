/*
 * Turns JSON text into a tree of JsonValue by recursive descent. ParseJson checks the bytes with
 * IsUtf8 first, then a Reader walks the text with one byte position that its methods share and
 * move forward. Value chooses a branch by the first character and calls itself for members and
 * elements, while String decodes quoted text. A fault throws from wherever it is found, and
 * ParseJson turns the exception into an empty result with a message.
 */
#include "tests/apps/JsonReader.h"

#include <cstdlib>
#include <stdexcept>

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : m_text(text) {}

    JsonValue Document() {
        JsonValue value = Value();
        Space();
        // Without this check "1 2" would pass as 1; it fails at offset 2 instead.
        if (m_pos != m_text.size()) {
            Fail("text after the document");
        }
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(what + " at offset " + std::to_string(m_pos));
    }
    void Space() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\n' || m_text[m_pos] == '\r')) {
            ++m_pos;
        }
    }
    bool Take(char c) {
        Space();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) {
            Fail(std::string("'") + c + "' expected");
        }
    }
    // Moves the position only on a match, so Value can try one word after another from the same
    // place.
    bool Word(const char* word) {
        const std::string w(word);
        if (m_text.compare(m_pos, w.size(), w) == 0) {
            m_pos += w.size();
            return true;
        }
        return false;
    }

    JsonValue Value() {
        Space();
        JsonValue v;
        if (m_pos >= m_text.size()) {
            Fail("value expected");
        }
        const char c = m_text[m_pos];
        if (c == '{') {
            ++m_pos;
            v.kind = JsonValue::Kind::kObject;
            if (!Take('}')) {
                do {
                    Space();
                    const std::string key = String();
                    Expect(':');
                    // The member's value is parsed before the insertion, so a duplicate is
                    // reported at the offset just after the second value.
                    if (!v.members.emplace(key, Value()).second) {
                        Fail("duplicate key " + key);
                    }
                } while (Take(','));
                // A comma must be followed by another key: after the comma in {"a":1,} String
                // meets the brace and fails.
                Expect('}');
            }
        } else if (c == '[') {
            ++m_pos;
            v.kind = JsonValue::Kind::kArray;
            if (!Take(']')) {
                do {
                    v.items.push_back(Value());
                } while (Take(','));
                Expect(']');
            }
        } else if (c == '"') {
            v.kind = JsonValue::Kind::kString;
            v.text = String();
        } else if (Word("true") || Word("false")) {
            v.kind = JsonValue::Kind::kBool;
            // Both words are consumed by now, so the last two letters tell them apart: "ue" ends
            // true, "se" ends false.
            v.boolean = m_text[m_pos - 1] == 'e' && m_text[m_pos - 2] == 'u';
        } else if (Word("null")) {
            v.kind = JsonValue::Kind::kNull;
        } else {
            // The string's terminating null stops strtod at the end of the text, and the distance
            // it read moves the position.
            const char* begin = m_text.c_str() + m_pos;
            char* end = nullptr;
            v.number = std::strtod(begin, &end);
            if (end == begin || (*begin != '-' && (*begin < '0' || *begin > '9'))) {
                Fail("value expected");
            }
            v.kind = JsonValue::Kind::kNumber;
            m_pos += static_cast<std::size_t>(end - begin);
        }
        return v;
    }

    // Needs the position on the opening quote, so Value skips white space before reading a key.
    std::string String() {
        if (m_pos >= m_text.size() || m_text[m_pos] != '"') {
            Fail("string expected");
        }
        ++m_pos;
        std::string out;
        for (;;) {
            if (m_pos >= m_text.size()) {
                Fail("unterminated string");
            }
            // As a signed char, a byte from 0x80 up would be negative and fail the control
            // character test below.
            const auto c = static_cast<unsigned char>(m_text[m_pos++]);
            if (c == '"') {
                return out;
            }
            if (c < 0x20) {
                Fail("control character in a string");
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            // A backslash that ends the text yields a null character here, which falls to the
            // default case and fails.
            const char e = m_pos < m_text.size() ? m_text[m_pos++] : '\0';
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    if (m_pos + 4 > m_text.size()) {
                        Fail("short \\u escape");
                    }
                    const unsigned long code = std::strtoul(m_text.substr(m_pos, 4).c_str(), nullptr, 16);
                    m_pos += 4;
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        // Two bytes: 0xE9 gives 0xC3 from its upper bits and 0xA9 from its low
                        // six.
                        out += static_cast<char>(0xC0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        // Three bytes: 0x20AC gives 0xE2, 0x82, 0xAC.
                        out += static_cast<char>(0xE0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default:
                    Fail("bad escape");
            }
        }
    }

    // A reference, not a copy: the text must outlive the Reader, as it does in ParseJson, where
    // the Reader is a temporary.
    const std::string& m_text;
    std::size_t m_pos = 0;
};

}  // namespace

bool IsUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the number of bytes that follow; a continuation byte
        // in lead position gives -1.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Rejects a sequence cut off by the end of the string: a lone 0xC3 has i + 1 equal to the
        // size.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) >> 6) != 2) {
                return false;
            }
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// A missing key gives a shared null value, so lookups can be chained without checks. Has tells an
// absent member from one that is null.
const JsonValue& JsonValue::operator[](const std::string& key) const {
    static const JsonValue kNull;
    const auto it = members.find(key);
    return it != members.end() ? it->second : kNull;
}

std::optional<JsonValue> ParseJson(const std::string& text, std::string* error) {
    try {
        if (!IsUtf8(text)) {
            throw std::runtime_error("not UTF-8");
        }
        return Reader(text).Document();
    } catch (const std::exception& e) {
        // The message is written only on failure; after a success the caller's string is
        // unchanged.
        if (error != nullptr) {
            *error = e.what();
        }
        return std::nullopt;
    }
}
