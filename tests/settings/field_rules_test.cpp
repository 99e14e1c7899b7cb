/*
 * Checks the rules for field texts at three levels. ClampedText works on a lone text and its
 * bound, RefusedTexts goes through a whole form and lists the texts that can't be sent to the
 * unit, and FieldTexts applies the clamp on setting and remembers characters lost in conversion.
 * Clamping changes a text without complaint, while refusing leaves it and names the field and the
 * reason.
 */
#include "field_rules.h"
#include "field_texts.h"

#include "fake_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kv73;

namespace {

TEST(ClampedText, LeavesWhatTheWindowsRangeClampLeaves)
{
    struct Row {
        const char* text;
        int bound;
        const char* clamped;
    };
    // A text within the bound stays as typed, so "00" and "$1F" (31) are not rewritten. $FF is 255
    // and becomes 59. Only the upper end is bounded, so -1 stays. The long row of nines is too big
    // to convert and counts as no number: it gives 0, not 24.
    const Row rows[] = {
        {"", HourBound, "0"},          {"00", HourBound, "00"},         {"24", HourBound, "24"},
        {"25", HourBound, "24"},       {"59", MinuteBound, "59"},       {"60", MinuteBound, "59"},
        {"240", IntervalBound, "240"}, {"999", IntervalBound, "240"},   {"+", HourBound, "0"},
        {"abc", MinuteBound, "0"},     {"-1", HourBound, "-1"},         {"$1F", MinuteBound, "$1F"},
        {"$FF", MinuteBound, "59"},    {"99999999999", HourBound, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        EXPECT_EQ(ClampedText(row.text, row.bound), row.clamped);
    }
}

std::vector<std::string_view> Controls(const std::vector<RefusedText>& refused)
{
    std::vector<std::string_view> controls;
    for (const RefusedText& r : refused)
        controls.push_back(r.field->control);
    // These are views of the names, good for as long as the fields behind r.field stand.
    return controls;
}

TEST(RefusedTexts, NamesEveryTextPastItsFieldInConversionOrder)
{
    FakeForm form = FakeForm::FreshWindow();
    // Exactly the full width still fits; one character more, as in the texts further down, is
    // refused.
    form.SetRaw("edt_own", std::string(PhoneWidth, '1'));
    form.SetRaw("edt_r1", std::string(SmsWidth, 'a'));
    EXPECT_TRUE(RefusedTexts(form).empty()) << "a text as long as its field fits";

    form.SetRaw("edt_mm", "95170");
    form.SetRaw("edt_r2", std::string(SmsWidth + 1, 'b'));
    form.SetRaw("edt_call3", std::string(PhoneWidth + 1, '2'));
    // The texts were set in the order mm, r2, call3, so this list shows that the order comes from
    // the fields and not from the calls.
    const std::vector<std::string_view> expected = {"edt_call3", "edt_r2", "edt_mm"};
    EXPECT_EQ(Controls(RefusedTexts(form)), expected);
    for (const RefusedText& r : RefusedTexts(form))
        EXPECT_EQ(r.reason, RefusedText::Reason::TooLong);
}

// Texts as the core holds them (Windows-1252 bytes); "中" reaches it as "?"
// with the character marked lost, as the window and a UTF-8 profile give it.
TEST(RefusedTexts, RefuseExactlyTheCharactersTheUnitCannotStore)
{
    struct Row {
        const char* name;
        std::string text;
        std::optional<char32_t> lost;
        std::optional<char32_t> refused; // empty: the text is stored
    };
    // The first and last rows both hold a question mark. Only the mark for the lost character
    // tells them apart, and the refusal names that character, not the question mark.
    const Row rows[] = {
        {"chinese, pasted", "Hjelp ?", U'\x4E2D', U'\x4E2D'},
        {"euro sign, stored as 0x80", "Pris 5 \x80", {}, {}},
        {"y with diaeresis, the end-of-text byte", "Kj\xF8p \xFF her", {}, U'\xFF'},
        {"NUL", std::string("Hj\0lp knapp 1", 13), {}, U'\0'},
        {"tab", "Hjelp\tknapp", {}, U'\t'},
        {"DEL", "Hjelp\x7F", {}, U'\x7F'},
        {"undefined byte 0x81, a C1 control", "a\x81", {}, U'\x81'},
        {"norwegian",
         "Bl\xE5"
         "b\xE6r og r\xF8mme, \xC6\xD8\xC5!",
         {},
         {}},
        {"a question mark of its own", "Hjelp?", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeForm form = FakeForm::FreshWindow();
        form.SetRaw("edt_m1", row.text);
        // The mark has to come after the text, since in FieldTexts setting a text forgets it.
        if (row.lost)
            form.MarkLost("edt_m1", *row.lost);
        const std::vector<RefusedText> refused = RefusedTexts(form);
        if (!row.refused) {
            EXPECT_TRUE(refused.empty());
            continue;
        }
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].field->control, "edt_m1");
        EXPECT_EQ(refused[0].reason, RefusedText::Reason::Unstorable);
        EXPECT_EQ(refused[0].character, *row.refused);
    }
}

TEST(FieldTexts, ALostCharacterIsForgottenWhenTheTextIsSetAgain)
{
    FieldTexts fields;
    fields.SetText("edt_m1", "?");
    fields.MarkLost("edt_m1", U'\x4E2D');
    EXPECT_EQ(fields.LostCharacter("edt_m1"), U'\x4E2D');
    EXPECT_EQ(fields.LostCharacter("edt_m2"), std::nullopt);
    // The text is the same as before, yet the mark goes: what counts is the set, not a change.
    fields.SetText("edt_m1", "?");
    EXPECT_EQ(fields.LostCharacter("edt_m1"), std::nullopt);
}

TEST(FieldTexts, ClampsEveryByteFieldOnEverySet)
{
    FieldTexts fields;
    // An empty number field becomes "0", while the empty phone number below stays empty. The texts
    // for mm and the port also pass as they are, with their length and outer blanks.
    fields.SetText("edt_gkh1", "");
    fields.SetText("edt_gkf1", "75");
    fields.SetText("edt_xjsj", "500");
    fields.SetText("edt_own", "");
    fields.SetText("edt_mm", "12345");
    fields.SetText("cbox_com", " com9 ");
    EXPECT_EQ(fields.Text("edt_gkh1"), "0");
    EXPECT_EQ(fields.Text("edt_gkf1"), "59");
    EXPECT_EQ(fields.Text("edt_xjsj"), "240");
    EXPECT_EQ(fields.Text("edt_own"), "");
    EXPECT_EQ(fields.Text("edt_mm"), "12345");
    EXPECT_EQ(fields.Text("cbox_com"), " com9 ");
}

} // namespace
