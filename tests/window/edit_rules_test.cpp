// What the window's edits let in: the key filter of the number edits, and the
// fitting of pasted text into an edit's limit. The same rules hold in both
// windows, which ask the model.
#include "edit_rules.h"

#include <gtest/gtest.h>

#include <string>

using namespace kv73;

namespace {

TEST(KeyFilter, DigitsBackspaceAndALeadingPlusPass)
{
    struct Case {
        char16_t key;
        const char16_t* text; // before the key
        bool passes;
    };
    const Case cases[] = {
        {u'0', u"", true},    {u'9', u"+47", true},    {0x08, u"12", true},     {u'+', u"", true},
        {u'+', u"+", false},  {u'+', u"5", false},     {u'a', u"", false},      {u' ', u"", false},
        {u'-', u"", false},   {u'*', u"", false},      {u'#', u"", false},      {u'.', u"", false},
        {0x0D, u"12", false}, {0x1B, u"12", false},    {0x16, u"", false},      {0x03, u"12", false},
        {0x18, u"12", false}, {0x7F, u"12", false},    {u'\u0663', u"", false}, {0xFF10, u"", false},
        {0xD83D, u"", false}, {u'\u00e6', u"", false}, {0, u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        EXPECT_EQ(edt_key1KeyPress(c.key, c.text), c.passes);
    }
}

TEST(KeyFilter, GuardsEveryFieldButTheTexts)
{
    for (const char* control : {"edt_own", "edt_key3", "edt_call5", "edt_gsms2", "edt_mm", "edt_gkh1", "edt_gjf4",
                                "edt_dsh2", "edt_dsf3", "edt_xjsj"})
        EXPECT_TRUE(IsNumberField(control)) << control;
    for (const char* control : {"edt_h1", "edt_wdt4", "edt_m2", "edt_d3", "edt_r1", "cbox_com", "MYSbar_panel5"})
        EXPECT_FALSE(IsNumberField(control)) << control;
}

TEST(PastedLine, KeepsTheFirstLineWithoutControlCharacters)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Hjelp", u"Hjelp"},
        {u"Hjelp\nkom fort", u"Hjelp"},
        {u"Hjelp\r\nkom fort", u"Hjelp"},
        {u"Hjelp\rkom", u"Hjelp"},
        {u"\nHjelp", u""},
        {u"a\tb\x01"
         u"c\x7f"
         u"d\x85"
         u"e",
         u"abcde"},
        {u"to\u2028linjer", u"to"},
        {u"to\u2029avsnitt", u"to"},
        {u"\u00e6\u00f8\u00e5 +47", u"\u00e6\u00f8\u00e5 +47"},
    };
    for (const auto& [pasted, kept] : cases)
        EXPECT_EQ(PastedLine(pasted), kept);
    // A NUL is a control character like the others, not the end of the text.
    EXPECT_EQ(PastedLine(std::u16string(u"Hj\0lp", 5)), u"Hjlp");
}

TEST(FittingPaste, TakesWhatFitsAndNeverHalfACharacter)
{
    struct Case {
        const char16_t* clip;
        std::size_t length, selected, limit;
        const char16_t* inserted;
    };
    const Case cases[] = {
        {u"12345", 0, 0, 20, u"12345"},
        {u"12345", 17, 0, 20, u"123"},
        {u"12345", 20, 0, 20, u""},
        {u"12345", 20, 4, 20, u"1234"},
        {u"12345", 25, 0, 20, u""}, // a profile's overlong text takes nothing more
        {u"12345", 25, 10, 20, u"12345"},
        {u"a\U0001F600", 0, 0, 2, u"a"}, // not "a" and the pair's first half
        {u"a\U0001F600", 0, 0, 3, u"a\U0001F600"},
        {u"\U0001F600", 0, 0, 1, u""},
        {u"Hjelp\nkom", 0, 0, 3, u"Hje"},
        {u"\u4e2d\u6587", 0, 0, 64, u"\u4e2d\u6587"}, // kept: the download refuses it, naming the field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " " + std::to_string(c.selected) + " " + std::to_string(c.limit));
        EXPECT_EQ(FittingPaste(c.clip, c.length, c.selected, c.limit), c.inserted);
    }
}

} // namespace
