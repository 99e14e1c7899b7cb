// The tables kv73ctl prints: control characters shown, never sent to the
// terminal, and columns that line up when a cell holds letters of more than
// one byte (they count as one, as the terminal shows them).
#include "output.h"

#include <gtest/gtest.h>

namespace {

TEST(Visible, ShowsEachControlCharacterAsAnEscape)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"a\x1B[2Jb", "a\\x1B[2Jb"},
        {"tab\there", "tab\\x09here"},
        {"del\x7F", "del\\x7F"},
        {"c1 \xC2\x9B", "c1 \\x9B"},      // U+009B, the terminal's one-byte CSI
        {"Bj\xC3\xB8rn", "Bj\xC3\xB8rn"}, // ø is no control character
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(Visible(text), shown) << text;
}

TEST(Table, PadsEachColumnToItsWidestCellInCharacters)
{
    const std::string table = Table({{"PORT", "MESSAGE"}, {"Bj\xC3\xB8rn\x01", "x"}, {"COM3", "y"}});
    // "Bjørn\x01" is 9 characters wide (10 bytes).
    EXPECT_EQ(table, "PORT       MESSAGE\n"
                     "Bj\xC3\xB8rn\\x01  x\n"
                     "COM3       y\n");
}

TEST(Width, CountsUtf16UnitsAsTheColumnsAlwaysHave)
{
    EXPECT_EQ(Width("Bj\xC3\xB8rn"), 5u);
    EXPECT_EQ(Width("\xE2\x9C\x93"), 1u);
    EXPECT_EQ(Width("\xF0\x9F\x98\x80"), 2u);
    EXPECT_EQ(Left("Bj\xC3\xB8rnstad", 3), "Bj\xC3\xB8");
    EXPECT_EQ(Padded("\xC3\xB8", 3), "\xC3\xB8  ");
}

TEST(Text, ReadsWindows1252)
{
    EXPECT_EQ(Text("kj\xE6llar \x80"), "kj\xC3\xA6llar \xE2\x82\xAC");
}

} // namespace
