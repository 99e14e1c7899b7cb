#include "ini_document.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>
#include <string>
#include <string_view>

using namespace std::literals;

namespace {

struct Refused {
    std::string_view section, key, value;
};

TEST(IniDocument, RefusesWhatWouldNotReadBack)
{
    const Refused cases[] = {
        {"A", "k", "one\ntwo"},
        {"A", "k", "x\r\n[B]\r\ny=1"},
        {"A", "k", "x\r[B]"},
        {"A", "k\r", "v"},
        {"A\r", "k", "v"},
        {"A", "k=", "v"},
        {"A", " k", "v"},
        {"A", "k\t", "v"},
        {"A", "[B]x", "v"},
        {"A", "k\n", "v"},
        {"A]", "k", "v"},
        {" A", "k", "v"},
        {"A\n", "k", "v"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "|" + std::string(c.key) + "|" + std::string(c.value));
        IniDocument document("[A]\r\nk=1\r\n");
        EXPECT_FALSE(document.write(c.section, c.key, c.value));
        EXPECT_EQ(document.bytes(), "[A]\r\nk=1\r\n");
        EXPECT_FALSE(document.changed());
    }
}

TEST(IniDocument, WritesNamesThatLookOdd)
{
    IniDocument document;
    EXPECT_TRUE(document.write("[A", ";k", "[x]=y ; z"));
    EXPECT_TRUE(document.write("Ø", "#", ""));
    EXPECT_EQ(document.bytes(), "[[A]\r\n;k=[x]=y ; z\r\n[Ø]\r\n#=\r\n");
    EXPECT_EQ(document.read("[a", ";K", "-"), "[x]=y ; z");
    EXPECT_EQ(document.read("Ø", "#", "-"), "");
}

// Documents of random bytes drawn mostly from the characters that carry
// meaning: whatever they hold, written keys read back, a second identical
// write changes nothing, and the keys of other sections keep their values.
TEST(IniDocument, RandomDocumentsReadBackWhatWasWritten)
{
    constexpr std::string_view alphabet = "[]=;#\"' \t\r\n\0aAkKsS"sv;
    std::mt19937 random(7301);
    const auto randomText = [&](std::size_t maxLength) {
        std::string text(random() % (maxLength + 1), ' ');
        for (char& c : text)
            c = random() % 8 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        return text;
    };

    for (int round = 0; round < 3000; ++round) {
        const std::string original = randomText(60);
        SCOPED_TRACE(testing::PrintToString(original));
        IniDocument document(original);
        const std::string other = document.read("a", "k", "-");

        ASSERT_TRUE(document.write("S", "k", "first"));
        ASSERT_TRUE(document.write("s", "K2", " second "));
        EXPECT_EQ(document.read("s", "K", "-"), "first");
        EXPECT_EQ(document.read("S", "k2", "-"), "second");

        const std::string written = document.bytes();
        ASSERT_TRUE(document.write("s", "k", "first"));
        EXPECT_EQ(document.bytes(), written);
        EXPECT_EQ(document.read("a", "k", "-"), other);
    }
}

// Several keys written at once give what writing them one by one gives, in
// documents that hold some of the sections and keys, in other letter cases.
TEST(IniDocument, WritingManyKeysAtOnceEqualsWritingThemInTurn)
{
    const std::string_view documents[] = {
        "",
        " \r\n\t\n",
        "[b]\r\nY=old\r\n\r\n[a]\r\nx=old\r\n; note\r\n\r\n",
        "[A]\nz\n[A]\nx=1\n[C]\ny=2",
        "k=v\r\n[B]\r\nx=1\r\nx=2\r\n[c]\r\ny=",
    };
    const IniItem items[] = {
        {"A", "x", "1"}, {"B", "y", " 2"}, {"a", "Z", "3"}, {"C", "y", ""},
        {"b", "x", "4"}, {"A", "X", "5"}, {"D", "w", "6"}, {"a", "z", "7"},
    };
    for (std::string_view original : documents) {
        SCOPED_TRACE(testing::PrintToString(original));
        IniDocument inTurn{std::string(original)};
        for (const IniItem& item : items)
            ASSERT_TRUE(inTurn.write(item.section, item.key, item.text));
        IniDocument atOnce{std::string(original)};
        ASSERT_TRUE(atOnce.write(items));

        EXPECT_EQ(atOnce.bytes(), inTurn.bytes());
        const std::vector<std::string> values = atOnce.read(items);
        EXPECT_EQ(values, (std::vector<std::string>{"5", "2", "7", "", "4", "5", "6", "7"}));
    }
}

} // namespace
