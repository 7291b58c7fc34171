#pragma once
// A strict reader of JSON text (RFC 8259), for the tests of the tool's --json documents: any
// fault of the syntax is a failure, so a document that scripts could not read fails the test.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct JsonValue {
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
    bool boolean = false;
    double number = 0;
    std::string text;  // UTF-8
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    bool Has(const std::string& key) const { return members.count(key) != 0; }
    const JsonValue& operator[](const std::string& key) const;
};

// Whether the bytes are well-formed UTF-8 (as JSON text, and every line of the tool, must be).
bool IsUtf8(const std::string& text);

// The value of the whole text (white space around it allowed), or nothing with `error` set.
std::optional<JsonValue> ParseJson(const std::string& text, std::string* error = nullptr);
