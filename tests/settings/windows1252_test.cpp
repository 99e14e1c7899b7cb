/*
 * Checks the conversion between UTF-8 and the Windows-1252 code page: first that all byte values
 * survive the trip out and back, then what chosen UTF-8 texts become and how many losses are
 * counted.
 */
#include "windows1252.h"

#include <gtest/gtest.h>

using namespace kv73;

namespace {

TEST(Windows1252, EveryByteSurvivesAUtf8RoundTrip)
{
    std::string all;
    // The range includes bytes to which the code page assigns no character; they must survive as
    // well.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // Starts at -1 so that a count never written cannot pass for 0.
    int lost = -1;
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all), &lost), all);
    EXPECT_EQ(lost, 0);
}

TEST(Windows1252, Utf8IsConvertedCharacterByCharacter)
{
    struct Case {
        const char* name;
        std::string_view utf8;
        std::string_view bytes;
        int lost;
        char32_t first; // FirstUnmappable; 0: none
    };
    // A valid character without a byte costs one '?', so the four-byte emoji counts once. In the
    // overlong and surrogate rows each byte counts, giving 2 and 3. Literals are split where a
    // following b would join the hex escape.
    const Case cases[] = {
        {"ascii", "abc", "abc", 0, 0},
        {"norwegian letters", "\xC3\xA6\xC3\xB8\xC3\xA5 \xC3\x86\xC3\x98\xC3\x85", "\xE6\xF8\xE5 \xC6\xD8\xC5", 0, 0},
        {"euro and dash", "\xE2\x82\xAC\xE2\x80\x93", "\x80\x96", 0, 0},
        {"greek omega has no byte",
         "a\xCE\xA9"
         "b",
         "a?b", 1, U'\x03A9'},
        {"emoji is one character", "x\xF0\x9F\x98\x80y", "x?y", 1, U'\x1F600'},
        {"C1 control the code page replaced", "\xC2\x80", "?", 1, U'\x80'},
        {"lone continuation byte",
         "a\x80"
         "b",
         "a?b", 1, U'\xFFFD'},
        {"truncated sequence", "a\xC3", "a?", 1, U'\xFFFD'},
        {"overlong slash", "\xC0\xAF", "??", 2, U'\xFFFD'},
        {"surrogate", "\xED\xA0\x80", "???", 3, U'\xFFFD'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int lost = -1;
        EXPECT_EQ(Utf8ToCp1252(c.utf8, &lost), c.bytes);
        EXPECT_EQ(lost, c.lost);
        EXPECT_EQ(FirstUnmappable(c.utf8), c.first ? std::optional<char32_t>(c.first) : std::nullopt);
    }
}

} // namespace
