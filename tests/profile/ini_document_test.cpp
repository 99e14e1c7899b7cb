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

struct MarkedRead {
    std::string document;
    std::string_view section, key;
    IniValue expected;
};

TEST(IniDocument, MarkedDocumentReadsAsWindows1252AndCountsWhatHasNoByte)
{
    const std::string mark = "\xEF\xBB\xBF";
    const MarkedRead cases[] = {
        {mark + "[A]\r\nk=\"S\xC3\xB8r \xE2\x82\xAC\"\r\n", "A", "k", {"S\xF8r \x80", true, 0}},
        {mark + "[A]\r\nk= \xE2\x98\x8E x \xF0\x9F\x94\x94\r\n", "A", "k", {"? x ?", true, 2}},
        {mark + "[A]\r\nk=\xC3(\xFF\r\n", "A", "k", {"?(?", true, 2}},
        {mark + "[\xC3\x86]\r\n\xE2\x82\xAC=1\r\n", "\xC6", "\x80", {"1", true, 0}},
        {mark + "[\xC3\x86]\r\nk=1\r\n", "\xC3\x86", "k", {"-", false, 0}},
        {mark, "A", "k", {"-", false, 0}},
        {"[A]\r\nk=\xE2\x98\x8E\r\n", "A", "k", {"\xE2\x98\x8E", true, 0}},
        {"\xEF\xBB[A]\r\nk=1\r\n", "A", "k", {"-", false, 0}},
    };
    for (const MarkedRead& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.document));
        const IniItem item{c.section, c.key, "-"};
        const IniValue value = IniDocument(c.document).read({&item, 1}).front();
        EXPECT_EQ(value.text, c.expected.text);
        EXPECT_EQ(value.present, c.expected.present);
        EXPECT_EQ(value.unmappable, c.expected.unmappable);
    }
}

TEST(IniDocument, MarkStaysBeforeWhatAWriteReplacesOrAdds)
{
    const std::string mark = "\xEF\xBB\xBF";
    const std::pair<std::string, std::string> cases[] = {
        {mark, mark + "[\xC3\x98]\r\nk=\xC3\xA6\r\n"},
        {mark + " \r\n\n", mark + "[\xC3\x98]\r\nk=\xC3\xA6\r\n"},
        {mark + "[\xC3\x98]\rk=old", mark + "[\xC3\x98]\rk=\xC3\xA6"},
        {mark + "x=1", mark + "x=1\r\n[\xC3\x98]\r\nk=\xC3\xA6\r\n"},
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(testing::PrintToString(before));
        IniDocument document(before);
        ASSERT_TRUE(document.write("\xD8", "k", "\xE6"));
        EXPECT_EQ(document.bytes(), after);
        EXPECT_EQ(document.read("\xD8", "K", "-"), "\xE6");
    }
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
        std::vector<std::string> values;
        for (const IniValue& value : atOnce.read(items))
            values.push_back(value.text);
        EXPECT_EQ(values, (std::vector<std::string>{"5", "2", "7", "", "4", "5", "6", "7"}));
    }
}

} // namespace
