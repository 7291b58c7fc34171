#pragma once
// CliJson: the JSON text of the tool's --json documents, written as it is built. Keys are
// stable English words; texts go out as UTF-8 (a family text, Windows-1252, is converted), with
// the escapes JSON requires.

#include <string>
#include <string_view>
#include <vector>

#include "foundation/Chaine.h"

class CliJson {
public:
    CliJson& BeginObject();
    CliJson& EndObject();
    CliJson& BeginArray();
    CliJson& EndArray();
    // The key of the next member of the current object.
    CliJson& Key(std::string_view key);

    CliJson& Text(const Chaine& text);
    CliJson& Utf8(std::string_view text);
    CliJson& Number(long long number);
    CliJson& Bool(bool value);
    CliJson& Null();
    // A value that is JSON text already (a document built by another CliJson).
    CliJson& Raw(std::string_view json);

    // Key and value in one call.
    template <class T>
    CliJson& Member(std::string_view key, const T& value) {
        Key(key);
        return Value(value);
    }

    const std::string& Str() const { return m_text; }

private:
    CliJson& Value(const Chaine& v) { return Text(v); }
    CliJson& Value(const char* v) { return Utf8(v); }
    CliJson& Value(bool v) { return Bool(v); }
    CliJson& Value(int v) { return Number(v); }
    CliJson& Value(unsigned v) { return Number(v); }
    CliJson& Value(long long v) { return Number(v); }

    void Separate();
    void Quoted(std::string_view utf8);

    std::string m_text;
    std::vector<bool> m_first;  // per open object or array: no member written yet
    bool m_afterKey = false;
};
