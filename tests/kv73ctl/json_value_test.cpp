// The JSON is what scripts read: it must be the text that Qt's
// QJsonDocument::Indented wrote before kv73ctl ran on Windows. The expected
// texts below were written by Qt.
#include "json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct NumberCase {
    double value;
    const char* text;
};

TEST(JsonNumber, IsWrittenAsQtWritesIt)
{
    const NumberCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {3.0, "3"},
        {1.5, "1.5"},
        {-2.5, "-2.5"},
        {0.05, "0.05"},
        {0.001, "0.001"},
        {1e-5, "1e-05"},
        {123.456, "123.456"},
        {12345678.9, "12345678.9"},
        {0.1 + 0.2, "0.30000000000000004"},
        // Whole numbers that fit 64 bits in full, with the digits that
        // read back the same; larger ones with an exponent.
        {1.2345678901234567e19, "12345678901234567000"},
        {1e20, "1e+20"},
        {1e21, "1e+21"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(JsonNumber(c.value), c.text) << c.value;
}

TEST(JsonString, EscapesControlCharactersQuotesAndBackslashesOnly)
{
    const std::pair<std::string, std::string> cases[] = {
        {"x\"\\/", R"("x\"\\/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        // Kept as UTF-8: Norwegian letters, a symbol and a character
        // beyond 16 bits.
        {"Bj\xC3\xB8rnstad \xE2\x9C\x93 \xF0\x9F\x98\x80", "\"Bj\xC3\xB8rnstad \xE2\x9C\x93 \xF0\x9F\x98\x80\""},
        {"\xC2\x80", "\"\xC2\x80\""},
        // Bytes that are no UTF-8 become U+FFFD, as Qt reads them.
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"\xC3", "\"\xEF\xBF\xBD\""},
    };
    for (const auto& [text, json] : cases)
        EXPECT_EQ(JsonString(text), json) << text;
}

TEST(JsonValue, IndentsFourSpacesAndSortsTheKeys)
{
    JsonObject nested{{"k", JsonArray{1, 2}}};
    JsonObject object{{"u", false},
                      {"b", 1},
                      {"nest", JsonArray{nested, JsonArray{}}},
                      {"t", true},
                      {"f", JsonObject{}},
                      {"e", JsonArray{}},
                      {"n", JsonValue()},
                      {"a", "x"},
                      {"s", 0.5}};
    object["b"] = 2; // a key set again is still one member
    EXPECT_EQ(JsonValue(object).Indented(), "{\n"
                                            "    \"a\": \"x\",\n"
                                            "    \"b\": 2,\n"
                                            "    \"e\": [\n"
                                            "    ],\n"
                                            "    \"f\": {\n"
                                            "    },\n"
                                            "    \"n\": null,\n"
                                            "    \"nest\": [\n"
                                            "        {\n"
                                            "            \"k\": [\n"
                                            "                1,\n"
                                            "                2\n"
                                            "            ]\n"
                                            "        },\n"
                                            "        [\n"
                                            "        ]\n"
                                            "    ],\n"
                                            "    \"s\": 0.5,\n"
                                            "    \"t\": true,\n"
                                            "    \"u\": false\n"
                                            "}\n");
}

} // namespace
