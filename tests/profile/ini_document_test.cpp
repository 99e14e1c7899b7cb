/*
 * Writes keys into INI documents, reads them back and compares the bytes, in fixed cases and in
 * random documents. Callers pass and get Windows-1252; a document that starts with the UTF-8 mark
 * is converted on the way, and one without it is taken byte for byte. For the random values
 * RandomDocuments draws a model and renders it, each write goes to the model as well as the
 * document, and AsRead tells what a value must read as. Fixed seeds make a failure repeat.
 */
#include "ini_document.h"

#include "blank.h"

#include "windows1252.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace kv73;

using namespace std::literals;

namespace {

struct Refused {
    std::string_view section, key, value;
};

// A line end in a value would spill into new lines, even a new section [B]; = would end a key
// early, a leading [ would turn the key into a section line, and blanks at a name's ends would be
// trimmed on reading. Write returns false for each and must leave the bytes and Changed() as they
// were.
TEST(IniDocument, RefusesWhatWouldNotReadBack)
{
    const Refused cases[] = {
        {"A", "k", "one\ntwo"}, {"A", "k", "x\r\n[B]\r\ny=1"},
        {"A", "k", "x\r[B]"},   {"A", "k\r", "v"},
        {"A\r", "k", "v"},      {"A", "k=", "v"},
        {"A", " k", "v"},       {"A", "k\t", "v"},
        {"A", "[B]x", "v"},     {"A", "k\n", "v"},
        {"A]", "k", "v"},       {" A", "k", "v"},
        {"A\n", "k", "v"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "|" + std::string(c.key) + "|" + std::string(c.value));
        IniDocument document("[A]\r\nk=1\r\n");
        EXPECT_FALSE(document.Write(c.section, c.key, c.value));
        EXPECT_EQ(document.Bytes(), "[A]\r\nk=1\r\n");
        EXPECT_FALSE(document.Changed());
    }
}

// White space around a value goes; a control character at either end stays
// in it, as one within it does, so that a download refuses it instead of
// its being lost unseen.
TEST(IniDocument, ControlCharactersAtAValuesEndsStay)
{
    // In the last row the control character stays part of the key's name, so k is not found and
    // the read gives its fallback "-".
    const struct {
        const char* line;
        const char* value;
    } cases[] = {
        {"k=\x1B[31mHjelp", "\x1B[31mHjelp"}, {"k=Hjelp\x01", "Hjelp\x01"},    {"k= \x7F ", "\x7F"},
        {"k=\t Hjelp \v\f", "Hjelp"},         {"k=Hjelp\x1B \t", "Hjelp\x1B"}, {"\x01k=v", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(IniDocument(std::string("[s]\r\n") + c.line + "\r\n").Read("s", "k", "-"), c.value);
    }
}

TEST(IniDocument, WritesNamesThatLookOdd)
{
    IniDocument document;
    // A line that starts with ; or # is still a key when it holds =, and a section name may begin
    // with [.
    EXPECT_TRUE(document.Write("[A", ";k", "[x]=y ; z"));
    EXPECT_TRUE(document.Write("Ø", "#", ""));
    EXPECT_EQ(document.Bytes(), "[[A]\r\n;k=[x]=y ; z\r\n[Ø]\r\n#=\r\n");
    EXPECT_EQ(document.Read("[a", ";K", "-"), "[x]=y ; z");
    EXPECT_EQ(document.Read("Ø", "#", "-"), "");
}

struct MarkedRead {
    std::string document;
    std::string_view section, key;
    IniValue expected;
};

TEST(IniDocument, MarkedDocumentReadsAsWindows1252AndCountsWhatHasNoByte)
{
    const std::string mark = "\xEF\xBB\xBF";
    // Names are asked for in Windows-1252, so C6 finds the section stored as C3 86, while the
    // UTF-8 bytes do not. A character without a byte there, like a byte that is no UTF-8, reads as
    // ? and counts once in unmappable. EF BB alone is no mark, and it keeps the line from being
    // the section [A].
    const MarkedRead cases[] = {
        {mark + "[A]\r\nk=\"S\xC3\xB8r \xE2\x82\xAC\"\r\n", "A", "k", {"S\xF8r \x80", true, 0, {}}},
        {mark + "[A]\r\nk= \xE2\x98\x8E x \xF0\x9F\x94\x94\r\n",
         "A",
         "k",
         {"? x ?", true, 2, "\xE2\x98\x8E x \xF0\x9F\x94\x94"}},
        {mark + "[A]\r\nk=\xC3(\xFF\r\n", "A", "k", {"?(?", true, 2, "\xC3(\xFF"}},
        {mark + "[\xC3\x86]\r\n\xE2\x82\xAC=1\r\n", "\xC6", "\x80", {"1", true, 0, {}}},
        {mark + "[\xC3\x86]\r\nk=1\r\n", "\xC3\x86", "k", {"-", false, 0, {}}},
        {mark, "A", "k", {"-", false, 0, {}}},
        {"[A]\r\nk=\xE2\x98\x8E\r\n", "A", "k", {"\xE2\x98\x8E", true, 0, {}}},
        {"\xEF\xBB[A]\r\nk=1\r\n", "A", "k", {"-", false, 0, {}}},
    };
    for (const MarkedRead& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.document));
        const IniItem item{c.section, c.key, "-"};
        const IniValue value = IniDocument(c.document).Read({&item, 1}).front();
        EXPECT_EQ(value.text, c.expected.text);
        EXPECT_EQ(value.present, c.expected.present);
        EXPECT_EQ(value.unmappable, c.expected.unmappable);
        EXPECT_EQ(value.utf8, c.expected.utf8) << "the value as the document holds it, when it lost characters";
    }
}

TEST(IniDocument, MarkStaysBeforeWhatAWriteReplacesOrAdds)
{
    const std::string mark = "\xEF\xBB\xBF";
    // Blank lines alone are replaced, a missing line end is added before a new section, and a
    // replaced value gets no line end that its line did not have.
    const std::pair<std::string, std::string> cases[] = {
        {mark, mark + "[\xC3\x98]\r\nk=\xC3\xA6\r\n"},
        {mark + " \r\n\n", mark + "[\xC3\x98]\r\nk=\xC3\xA6\r\n"},
        {mark + "[\xC3\x98]\rk=old", mark + "[\xC3\x98]\rk=\xC3\xA6"},
        {mark + "x=1", mark + "x=1\r\n[\xC3\x98]\r\nk=\xC3\xA6\r\n"},
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(testing::PrintToString(before));
        IniDocument document(before);
        ASSERT_TRUE(document.Write("\xD8", "k", "\xE6"));
        EXPECT_EQ(document.Bytes(), after);
        EXPECT_EQ(document.Read("\xD8", "K", "-"), "\xE6");
    }
}

// Documents of random bytes drawn mostly from the characters that carry
// meaning, half of them behind the UTF-8 mark: whatever they hold, written
// keys read back, a second identical write changes nothing, and the keys of
// other sections keep their values.
TEST(IniDocument, RandomDocumentsReadBackWhatWasWritten)
{
    // The sv suffix keeps the NUL and the letters after it; a plain C string would end there.
    constexpr std::string_view alphabet = "[]=;#\"' \t\r\n\0aAkKsS"sv;
    std::mt19937 random(7301);
    const auto randomText = [&](std::size_t maxLength) {
        std::string text(random() % (maxLength + 1), ' ');
        for (char& c : text)
            c = random() % 8 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        return text;
    };

    for (int round = 0; round < 3000; ++round) {
        const std::string original = (round % 2 == 0 ? "" : "\xEF\xBB\xBF") + randomText(60);
        SCOPED_TRACE(testing::PrintToString(original));
        IniDocument document(original);
        // This is the fallback or whatever value the random text happens to hold; the writes to
        // section S must not alter it either way.
        const std::string other = document.Read("a", "k", "-");

        ASSERT_TRUE(document.Write("S", "k", "first"));
        ASSERT_TRUE(document.Write("s", "K2", " second "));
        EXPECT_EQ(document.Read("s", "K", "-"), "first");
        EXPECT_EQ(document.Read("S", "k2", "-"), "second");

        const std::string written = document.Bytes();
        ASSERT_TRUE(document.Write("s", "k", "first"));
        EXPECT_EQ(document.Bytes(), written);
        EXPECT_EQ(document.Read("a", "k", "-"), other);
    }
}

// A value as a read gives it: without its surrounding blanks, then without
// one pair of matching quotes.
std::string AsRead(std::string_view value)
{
    value = TrimLineSpace(value);
    // The size check keeps a lone quote from counting as its own pair. Blanks inside the quotes
    // stay, since the trimming came before.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Folds A to Z alone, so a byte such as C6 keeps its value whatever the locale.
std::string LowerAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// LineEnd uses the first three as indexes into its table and the test casts round % 4 to this
// type, so the order counts and Mixed must stay last.
enum class LineEnds { Lf, CrLf, Cr, Mixed };

// A key the document should hold. The value is the raw text as written; AsRead is applied when it
// is compared.
struct ModelKey {
    std::string section, key, value;
};

// Documents of distinct sections with distinct keys whose values are random
// Windows-1252 bytes other than CR and LF, among lines that are no keys.
class RandomDocuments {
public:
    explicit RandomDocuments(unsigned seed)
        : random_(seed)
    {
    }

    // Gives 0 to n - 1; n must not be 0.
    std::size_t Below(std::size_t n) { return random_() % n; }

    std::string Value()
    {
        constexpr std::string_view meaningful = " \t\v\f\"'=[];";
        std::string text(Below(24), ' ');
        for (char& c : text) {
            // CR and LF are drawn again, since either would end the line and Write refuses them in
            // a value.
            do {
                c = Below(3) == 0 ? meaningful[Below(meaningful.size())] : static_cast<char>(Below(256));
            } while (c == '\r' || c == '\n');
        }
        return text;
    }

    // Takes each of the 25 pairs of section and key with a chance of one in three, so about 8 of
    // them and none twice. The keys of a section come out next to each other, which Render needs
    // to write a single header for them.
    std::vector<ModelKey> RandomKeys()
    {
        std::vector<ModelKey> keys;
        for (std::string_view section : SectionNames) {
            for (std::string_view key : KeyNames) {
                if (Below(3) == 0)
                    keys.push_back({std::string(section), std::string(key), Value()});
            }
        }
        return keys;
    }

    // The keys grouped by section, names in random ASCII letter case.
    std::string Render(const std::vector<ModelKey>& keys, LineEnds ends, bool mark)
    {
        std::string bytes = mark ? "\xEF\xBB\xBF" : "";
        const auto text = [&](std::string_view s) { return mark ? Cp1252ToUtf8(s) : std::string(s); };
        const auto line = [&](const std::string& content) { bytes += content + LineEnd(ends); };
        if (Below(2) == 0)
            line("top=1");
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i == 0 || keys[i].section != keys[i - 1].section)
                line(" [" + text(AnyCase(keys[i].section)) + "] ");
            // None of these holds =, so they add no key that the model lacks.
            const std::string_view noise[] = {"", " \t", "; note", "no key here"};
            if (Below(4) == 0)
                line(std::string(noise[Below(std::size(noise))]));
            line(text(AnyCase(keys[i].key)) + (Below(2) == 0 ? "=" : " = ") + text(keys[i].value));
        }
        // One document in four loses its last line end, so a write may have to add one before a
        // new line. In an empty document npos + 1 is 0, and the erase does nothing.
        if (Below(4) == 0)
            bytes.erase(bytes.find_last_not_of("\r\n") + 1);
        return bytes;
    }

    // The literal is split after C6 because the b would be read as one more hex digit. In a marked
    // document C6 becomes two bytes and 80 three.
    static constexpr std::string_view SectionNames[] = {"COM", "TEL", "SYS",
                                                        "\xC6"
                                                        "ble",
                                                        "\x80uro"};
    static constexpr std::string_view KeyNames[] = {"own", "mm", "ComName", "\xF8l", "x\x80"};

private:
    std::string LineEnd(LineEnds ends)
    {
        constexpr std::string_view kinds[] = {"\n", "\r\n", "\r"};
        return std::string(ends == LineEnds::Mixed ? kinds[Below(3)] : kinds[static_cast<int>(ends)]);
    }

    std::string AnyCase(std::string s)
    {
        for (char& c : s) {
            // Flipping the 0x20 bit turns C (43) into c (63). Bytes from 80 up are left alone, as
            // LowerAscii does not fold them.
            if (std::isalpha(static_cast<unsigned char>(c)) && c > 0 && Below(2) == 0)
                c = static_cast<char>(c ^ 0x20);
        }
        return s;
    }

    std::mt19937 random_;
};

// The kinds of line end a document holds: CR LF, lone CR, lone LF.
std::array<int, 3> LineEndCounts(std::string_view bytes)
{
    std::array<int, 3> counts{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The pair is tested first and passed whole, or its CR would count as a lone one. At the
        // last byte substr gives a single character, so nothing is read past the end.
        if (bytes.substr(i, 2) == "\r\n")
            ++counts[0], ++i;
        else if (bytes[i] == '\r')
            ++counts[1];
        else if (bytes[i] == '\n')
            ++counts[2];
    }
    return counts;
}

// Whatever line ends a document has, and whether it is marked as UTF-8 or
// not, random values written into it read back as the read rules give them,
// every other key keeps its value, and every line keeps its line end.
TEST(IniDocument, RandomValuesReadBackInDocumentsOfEveryLineEndAndCharacterSet)
{
    RandomDocuments random(4107);
    for (int round = 0; round < 2000; ++round) {
        // Eight rounds go through the four line ends without the mark and then with it, so each
        // combination comes 250 times.
        const auto ends = static_cast<LineEnds>(round % 4);
        const bool mark = round / 4 % 2 == 1;
        std::vector<ModelKey> model = random.RandomKeys();
        const std::string original = random.Render(model, ends, mark);
        SCOPED_TRACE(testing::PrintToString(original));
        IniDocument document(original);

        std::vector<ModelKey> written;
        for (std::size_t n = 1 + random.Below(5); n > 0; --n) {
            const std::string_view section = RandomDocuments::SectionNames[random.Below(5)];
            const std::string_view key = RandomDocuments::KeyNames[random.Below(5)];
            written.push_back({std::string(section), std::string(key), random.Value()});
        }
        // The same key may be drawn twice. The model takes the writes in turn, so the last one
        // must also win in the single Write below.
        for (const ModelKey& w : written) {
            const auto same = [&](const ModelKey& m) {
                return LowerAscii(m.section) == LowerAscii(w.section) && LowerAscii(m.key) == LowerAscii(w.key);
            };
            if (const auto it = std::ranges::find_if(model, same); it != model.end())
                it->value = w.value;
            else
                model.push_back(w);
        }
        std::vector<IniItem> items;
        for (const ModelKey& w : written)
            items.push_back({w.section, w.key, w.value});
        ASSERT_TRUE(document.Write(items));

        // The fallback is a text that makes a missing key fail the comparison. Its literal is
        // split because the a would be read as a hex digit.
        std::vector<IniItem> all;
        for (const ModelKey& m : model)
            all.push_back({m.section, m.key,
                           "\x01"
                           "absent"});
        const std::vector<IniValue> values = document.Read(all);
        for (std::size_t i = 0; i < model.size(); ++i) {
            SCOPED_TRACE(testing::PrintToString(model[i].section + "/" + model[i].key));
            EXPECT_EQ(values[i].text, AsRead(model[i].value));
            // The values began as Windows-1252 bytes, so none may be lost, marked or not.
            EXPECT_EQ(values[i].unmappable, 0);
        }
        EXPECT_EQ(document.Bytes().starts_with("\xEF\xBB\xBF"), mark);
        const auto before = LineEndCounts(original);
        const auto after = LineEndCounts(document.Bytes());
        // Lines that a write adds end in CR LF whatever the document uses, so this count may grow
        // while those of lone CR and lone LF stay exact.
        EXPECT_GE(after[0], before[0]);
        EXPECT_EQ(after[1], before[1]);
        EXPECT_EQ(after[2], before[2]);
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
        {"b", "x", "4"}, {"A", "X", "5"},  {"D", "w", "6"}, {"a", "z", "7"},
    };
    for (std::string_view original : documents) {
        SCOPED_TRACE(testing::PrintToString(original));
        IniDocument inTurn{std::string(original)};
        for (const IniItem& item : items)
            ASSERT_TRUE(inTurn.Write(item.section, item.key, item.text));
        IniDocument atOnce{std::string(original)};
        ASSERT_TRUE(atOnce.Write(items));

        EXPECT_EQ(atOnce.Bytes(), inTurn.Bytes());
        std::vector<std::string> values;
        for (const IniValue& value : atOnce.Read(items))
            values.push_back(value.text);
        // One value for each item, in order. A/x is written as 1 and then 5, a/Z as 3 and then 7,
        // so both places of each read the later value; " 2" loses its blank.
        EXPECT_EQ(values, (std::vector<std::string>{"5", "2", "7", "", "4", "5", "6", "7"}));
    }
}

} // namespace
