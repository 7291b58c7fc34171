/*
 * Appends JSON to one string as the calls come in. Each key and value first goes through Separate,
 * which decides on a comma from a flag per open object or array and from whether a key was just
 * written. The caller must pair each Begin with its End and give a key before each member's value.
 */
#include "apps/cli/CliJson.h"

#include <cstdio>

void CliJson::Separate() {
    // The comma went out before the key, so in {"a":1,"b":2} the 2 only clears this flag.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back()) {
            m_text += ',';
        }
        m_first.back() = false;
    }
}

void CliJson::Quoted(std::string_view utf8) {
    m_text += '"';
    for (const char c : utf8) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
        // characters below 0x20.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            m_text += '\\';
            m_text += c;
        } else if (b < 0x20 || b == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            m_text += escape;
        } else {
            m_text += c;
        }
    }
    m_text += '"';
}

CliJson& CliJson::BeginObject() {
    Separate();
    m_text += '{';
    m_first.push_back(true);
    return *this;
}

CliJson& CliJson::EndObject() {
    m_text += '}';
    m_first.pop_back();
    return *this;
}

CliJson& CliJson::BeginArray() {
    Separate();
    m_text += '[';
    m_first.push_back(true);
    return *this;
}

CliJson& CliJson::EndArray() {
    m_text += ']';
    m_first.pop_back();
    return *this;
}

CliJson& CliJson::Key(std::string_view key) {
    Separate();
    Quoted(key);
    m_text += ':';
    m_afterKey = true;
    return *this;
}

CliJson& CliJson::Text(const Chaine& text) {
    return Utf8(text.ToUtf8());
}

CliJson& CliJson::Utf8(std::string_view text) {
    Separate();
    Quoted(text);
    return *this;
}

CliJson& CliJson::Number(long long number) {
    Separate();
    m_text += std::to_string(number);
    return *this;
}

CliJson& CliJson::Bool(bool value) {
    Separate();
    m_text += value ? "true" : "false";
    return *this;
}

CliJson& CliJson::Null() {
    Separate();
    m_text += "null";
    return *this;
}

CliJson& CliJson::Raw(std::string_view json) {
    Separate();
    m_text += json;
    return *this;
}
