// The JSON that kv73ctl prints: values, arrays and objects whose members
// stay sorted by key, written as Qt's QJsonDocument::Indented writes them,
// so that scripts see the same text on every system.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class JsonValue;
using JsonArray = std::vector<JsonValue>;

class JsonObject {
public:
    using Member = std::pair<std::string, JsonValue>;

    JsonObject();
    JsonObject(std::initializer_list<Member> members);
    JsonObject(const JsonObject& other);
    JsonObject(JsonObject&& other) noexcept;
    JsonObject& operator=(const JsonObject& other);
    JsonObject& operator=(JsonObject&& other) noexcept;
    ~JsonObject();

    // The member of that key, made null when there was none.
    JsonValue& operator[](const std::string& key);
    // In the order of their keys' bytes.
    const std::vector<Member>& Members() const { return members_; }

private:
    std::vector<Member> members_;
};

class JsonValue {
public:
    JsonValue() = default; // null
    JsonValue(bool value);
    JsonValue(int value);
    JsonValue(double value);
    JsonValue(std::string value); // UTF-8
    JsonValue(const char* value);
    JsonValue(JsonArray value);
    JsonValue(JsonObject value);

    // The value as a document: 4 spaces a level, a line end after each
    // member, and the document's own line end.
    std::string Indented() const;

private:
    void Write(std::string& out, int level) const;

    std::variant<std::monostate, bool, std::int64_t, double, std::string, JsonArray, JsonObject> value_;
};

// A JSON string's text, with its quotes.
std::string JsonString(std::string_view utf8);
// A number as Qt writes it: whole numbers in full up to 2^64, others in the
// shortest digits that read back the same, with an exponent where that is
// shorter ("1e-05", "1e+20"); NaN and infinities are null.
std::string JsonNumber(double value);
