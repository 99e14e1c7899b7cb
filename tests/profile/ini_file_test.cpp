/*
 * Checks INI reading and writing byte for byte against small fixture files. Two tables hold the
 * rules, one row per lookup or write, and a loop runs each row through ReadIniString or
 * WriteIniString. A write row works on its own copy in the test's folder, so that the fixtures
 * stay as they are and rows don't depend on one another. Two further tests cover what a table row
 * cannot show: that keys other than the ones written still read the same after several writes to
 * one file, and that a refused value changes nothing on disk.
 */
#include "ini_file.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace kv73;

using namespace std::string_literals;

namespace {

// One lookup and the text it must give. The inputs are views of string literals, which outlive the
// table.
struct ReadCase {
    std::string_view fixture;
    std::string_view section, key, defaultValue;
    // An owning string because one row expects a NUL inside the value, which the `s` suffix on its
    // literal keeps.
    std::string expected;
};

// Section and key match in any case, and the first match wins: in duplicates.ini `late` stands
// only in a second [a], so asking A for it gives the default. A key that is there but empty gives
// "", not the default. A default loses its trailing blanks and keeps the leading ones, so " 8 \t"
// comes back as " 8". One matching pair of quotes is removed and the blanks inside it stay. Text
// from the file with the UTF-8 mark comes back in a single-byte code page, where 0x80 is the euro
// sign and a character without a byte becomes "?".
const ReadCase ReadCases[] = {
    {"case.ini", "TEL", "own", "-", "123"},
    {"case.ini", "tel", "KEY1", "-", "5"},
    {"blanks.ini", "SYS", "mm", "-", "9517"},
    {"blanks.ini", "SYS", "gkh1", "8", ""},
    {"blanks.ini", "sys", "GKF1", "-", "5"},
    {"blanks.ini", "SYS", "xjsj", "24", ""},
    {"blanks.ini", "SYS", "none", " 8 \t", " 8"},
    {"quotes.ini", "Q", "d", "-", "quoted"},
    {"quotes.ini", "Q", "s", "-", "single"},
    {"quotes.ini", "Q", "mixed", "-", "\"a'"},
    {"quotes.ini", "Q", "spaced", "-", " in side "},
    {"quotes.ini", "Q", "lone", "-", "\""},
    {"quotes.ini", "Q", "inner", "-", "a\"b\"c"},
    {"quotes.ini", "Q", "empty", "-", ""},
    {"lf_only.ini", "A", "x", "-", "1"},
    {"lf_only.ini", "B", "y", "-", "2"},
    {"no_final_line_end.ini", "A", "x", "-", "1"},
    {"cr_only.ini", "A", "x", "-", "1"},
    {"cr_only.ini", "B", "y", "-", "2"},
    {"mixed_line_ends.ini", "A", "x", "-", "1"},
    {"mixed_line_ends.ini", "A", "y", "-", "2"},
    {"mixed_line_ends.ini", "B", "z", "-", "3"},
    {"mixed_line_ends.ini", "C", "w", "-", "4"},
    {"utf8_mark.ini", "Tekst", "navn", "-",
     "Bl\xE5"
     "b\xE6r"},
    {"utf8_mark.ini", "tekst", "\x80", "-", "euro"},
    {"utf8_mark.ini", "Tekst", "ring", "-", "? 113"},
    {"utf8_mark.ini", "\xC6rend", "hva", "-", "L\xF8pe"},
    {"duplicates.ini", "A", "k", "-", "first"},
    {"duplicates.ini", "A", "late", "-", "-"},
    {"comments.ini", "A", ";x", "-", "1"},
    {"comments.ini", "A", "#y", "-", "2"},
    {"comments.ini", "A", "x", "-", "-"},
    {"comments.ini", "A", "z", "-", "3 ; inline # too"},
    {"comments.ini", "A", "no equals here", "-", "-"},
    {"comments.ini", "B", "b", "-", "1"},
    {"no_sections.ini", "A", "k", "-", "-"},
    {"odd_headers.ini", "A", "k", "-", "2"},
    {"binary.ini", "A", "k", "-", "a\0b"s},
    {"binary.ini", "B", "z", "-", "-"}, // a line that begins with a NUL is no header
    {"missing.ini", "A", "k", "com1  ", "com1"},
};

TEST(IniFileRead, FixtureTable)
{
    for (const ReadCase& c : ReadCases) {
        // All rows fail on the same line, so the trace tells which one it was. The views are
        // turned into strings because they cannot be joined with +.
        SCOPED_TRACE(std::string(c.fixture) + " [" + std::string(c.section) + "] " + std::string(c.key));
        EXPECT_EQ(ReadIniString((Fixture("ini") / c.fixture).string(), c.section, c.key, c.defaultValue), c.expected);
    }
}

// One write and the whole file it must leave behind.
struct WriteCase {
    std::string_view fixture; // empty: no file before the write
    std::string_view section, key, value;
    // Every byte of the file, with line ends, the UTF-8 mark and any NUL.
    std::string expected;
};

// Replacing a value keeps everything up to the "=" as the file spells it, and the line's own end:
// "Key1 = 5" with value "6" becomes "Key1 =6". An added line ends in CRLF even in a file of lone
// LFs or CRs. A new key goes after the last line of its section that isn't blank, and a new
// section goes at the end of the file. If the last line has no end, it gets a CRLF before anything
// is added, but none when only its value changes. In a file with the UTF-8 mark the value's bytes
// are converted, so "\x80 5" is stored as "€ 5".
const WriteCase WriteCases[] = {
    {"case.ini", "TEL", "own", "77", "[Tel]\r\nOWN=77\r\nKey1 = 5\r\n[tel]\r\nown=999\r\n"},
    {"case.ini", "tel", "key1", "6", "[Tel]\r\nOWN=123\r\nKey1 =6\r\n[tel]\r\nown=999\r\n"},
    {"case.ini", "TEL", "new", "n", "[Tel]\r\nOWN=123\r\nKey1 = 5\r\nnew=n\r\n[tel]\r\nown=999\r\n"},
    {"blanks.ini", "SYS", "mm", " 1234", "  [ SYS ]  \r\n  mm  = 1234\r\ngkh1=\r\n\tgkf1\t=\t5\t\r\nxjsj=   \r\n"},
    {"blanks.ini", "SYS", "gkh1", "", "  [ SYS ]  \r\n  mm  =   9517   \r\ngkh1=\r\n\tgkf1\t=\t5\t\r\nxjsj=   \r\n"},
    {"quotes.ini", "Q", "d", "\"new\"",
     "[Q]\r\nd=\"new\"\r\ns='single'\r\nmixed=\"a'\r\nspaced= \" in side \"  \r\nlone=\"\r\n"
     "inner=a\"b\"c\r\nempty=\"\"\r\n"},
    {"lf_only.ini", "B", "y", "5", "[A]\nx=1\n[B]\ny=5\n"},
    {"lf_only.ini", "A", "z", "3", "[A]\nx=1\nz=3\r\n[B]\ny=2\n"},
    {"lf_only.ini", "C", "k", "v", "[A]\nx=1\n[B]\ny=2\n[C]\r\nk=v\r\n"},
    {"cr_only.ini", "B", "y", "5", "[A]\rx=1\r[B]\ry=5\r"},
    {"cr_only.ini", "A", "z", "3", "[A]\rx=1\rz=3\r\n[B]\ry=2\r"},
    {"cr_only.ini", "C", "k", "v", "[A]\rx=1\r[B]\ry=2\r[C]\r\nk=v\r\n"},
    {"mixed_line_ends.ini", "A", "x", "7", "[A]\r\nx=7\ry=2\n[B]\rz= 3 \r\n\r[C]\nw=4"},
    {"mixed_line_ends.ini", "A", "n", "v", "[A]\r\nx=1\ry=2\nn=v\r\n[B]\rz= 3 \r\n\r[C]\nw=4"},
    {"mixed_line_ends.ini", "B", "n", "v", "[A]\r\nx=1\ry=2\n[B]\rz= 3 \r\nn=v\r\n\r[C]\nw=4"},
    {"mixed_line_ends.ini", "C", "n", "v", "[A]\r\nx=1\ry=2\n[B]\rz= 3 \r\n\r[C]\nw=4\r\nn=v\r\n"},
    {"utf8_mark.ini", "TEKST", "navn", "Gr\xF8nn",
     "\xEF\xBB\xBF[Tekst]\r\nnavn=Grønn\r\n€=euro\r\nring=\"☎ 113\"\r\n"
     "[Ærend]\r\nhva=Løpe\r\n"},
    {"utf8_mark.ini", "Tekst", "ny", "\x80 5",
     "\xEF\xBB\xBF[Tekst]\r\nnavn= Blåbær \r\n€=euro\r\nring=\"☎ 113\"\r\nny=€ 5\r\n"
     "[Ærend]\r\nhva=Løpe\r\n"},
    {"utf8_mark.ini", "\xD8st", "k", "\xE6",
     "\xEF\xBB\xBF[Tekst]\r\nnavn= Blåbær \r\n€=euro\r\nring=\"☎ 113\"\r\n"
     "[Ærend]\r\nhva=Løpe\r\n[Øst]\r\nk=æ\r\n"},
    {"no_final_line_end.ini", "A", "x", "22", "[A]\r\nx=22"},
    {"no_final_line_end.ini", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
    {"no_final_line_end.ini", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
    {"duplicates.ini", "a", "K", "new", "[A]\r\nk=new\r\nk=second\r\n[B]\r\nb=1\r\n[a]\r\nk=third\r\nlate=1\r\n"},
    {"duplicates.ini", "A", "late", "2",
     "[A]\r\nk=first\r\nk=second\r\nlate=2\r\n[B]\r\nb=1\r\n[a]\r\nk=third\r\nlate=1\r\n"},
    {"comments.ini", "A", "new", "v",
     "; top=1\r\n[A]\r\n;x=1\r\n#y=2\r\nz=3 ; inline # too\r\nno equals here\r\nnew=v\r\n"
     "[B] trailing text\r\nb=1\r\n"},
    {"comments.ini", "B", "b", "2",
     "; top=1\r\n[A]\r\n;x=1\r\n#y=2\r\nz=3 ; inline # too\r\nno equals here\r\n"
     "[B] trailing text\r\nb=2\r\n"},
    {"blank_lines.ini", "A", "n", "v", "\r\n[A]\r\nx=1\r\nn=v\r\n\r\n[B]\r\ny=2\r\n\r\n"},
    {"blank_lines.ini", "B", "z", "1", "\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nz=1\r\n\r\n"},
    {"blank_lines.ini", "C", "k", "v", "\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nk=v\r\n"},
    {"blank_only.ini", "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"", "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"no_sections.ini", "S", "k", "w", "k=v\r\nplain text\r\n[S]\r\nk=w\r\n"},
    {"binary.ini", "A", "k", "c", "[A]\r\nk=c\r\n\0[B]\r\nz=1\r\n"s},
};

// Gives these tests a suite name of their own on top of the folder that FolderTest provides.
class IniFileWrite : public FolderTest {};

TEST_F(IniFileWrite, FixtureTable)
{
    for (const WriteCase& c : WriteCases) {
        SCOPED_TRACE(std::string(c.fixture) + " [" + std::string(c.section) + "] " + std::string(c.key));
        const std::string file = Path("written.ini");
        // The rows share one name. copy_file throws if the target exists, and the row without a
        // fixture must start with no file at all.
        std::filesystem::remove(file);
        if (!c.fixture.empty())
            std::filesystem::copy_file(Fixture("ini") / c.fixture, file);

        // An empty optional means success; a failed write would carry a reason.
        EXPECT_EQ(WriteIniString(file, c.section, c.key, c.value), std::nullopt);
        EXPECT_EQ(FileBytes(file), c.expected);
    }
}

// Every key of the file reads as before after keys are written into it, but
// for the ones written.
TEST_F(IniFileWrite, LineEndsAndMarkFixturesReadTheSameAfterAWrite)
{
    // The keys to watch in each fixture, spelled exactly as in `written` where they are meant to
    // match, since the search below compares case.
    const struct {
        std::string_view fixture;
        std::vector<IniItem> keys;
    } cases[] = {
        {"cr_only.ini", {{"A", "x", "-"}, {"B", "y", "-"}}},
        {"mixed_line_ends.ini", {{"A", "x", "-"}, {"A", "y", "-"}, {"B", "z", "-"}, {"C", "w", "-"}}},
        {"utf8_mark.ini",
         {{"Tekst", "navn", "-"}, {"Tekst", "\x80", "-"}, {"Tekst", "ring", "-"}, {"\xC6rend", "hva", "-"}}},
    };
    // Each fixture gets all five writes, so some replace a value and others create a section or
    // add to one just created. In cr_only.ini, A/x is replaced, while Tekst/ring first creates
    // [Tekst] and Tekst/new then joins it. The bytes 0xE6 and 0x80 have to survive conversion in
    // the UTF-8 file.
    const IniItem written[] = {
        {"A", "x", "ny \xE6"}, {"Tekst", "ring", "\x80"}, {"A", "new", "1"}, {"Tekst", "new", "2"}, {"New", "k", "3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string file = Path(c.fixture);
        std::filesystem::copy_file(Fixture("ini") / c.fixture, file);
        // Has to be read before the first write, as it is the yardstick for the keys left alone.
        const std::vector<IniValue> before = LoadIniFile(file).document.Read(c.keys);

        for (const IniItem& item : written)
            ASSERT_EQ(WriteIniString(file, item.section, item.key, item.text), std::nullopt);

        const std::vector<IniValue> after = LoadIniFile(file).document.Read(c.keys);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            SCOPED_TRACE(std::string(c.keys[i].section) + "/" + std::string(c.keys[i].key));
            // Finds the write that touched this key, if there was one. In cr_only.ini, A/x must
            // now read "ny \xE6", while B/y has no entry and must still read as before.
            const auto changed = std::ranges::find_if(written, [&](const IniItem& item) {
                return item.section == c.keys[i].section && item.key == c.keys[i].key;
            });
            // Without this, a key missing both before and after would give the same text twice and
            // pass unnoticed.
            EXPECT_TRUE(before[i].present);
            EXPECT_EQ(after[i].text, changed != std::end(written) ? changed->text : before[i].text);
        }
        // Also covers the keys that were not in the fixture, which the loop above doesn't look at.
        for (const IniItem& item : written)
            EXPECT_EQ(ReadIniString(file, item.section, item.key, "-"), item.text);
        // A write neither drops the UTF-8 mark nor puts one into a file that had none.
        EXPECT_EQ(FileBytes(file).starts_with("\xEF\xBB\xBF"), c.fixture == "utf8_mark.ini");
    }
}

TEST_F(IniFileWrite, RefusedWriteLeavesFileUntouched)
{
    const std::string file = Path("p.ini");
    PutFile(file, "[A]\r\nk=1\r\n");

    // Stored as it stands, this value would end its line and open a section [B] with a key of its
    // own, so the write must return a failure.
    EXPECT_NE(WriteIniString(file, "A", "k", "2\n[B]\r\nx=1"), std::nullopt);

    EXPECT_EQ(FileBytes(file), "[A]\r\nk=1\r\n");
    // Shows from the reader's side that nothing of the value got in as a section.
    EXPECT_EQ(ReadIniString(file, "B", "x", "none"), "none");
}

} // namespace
