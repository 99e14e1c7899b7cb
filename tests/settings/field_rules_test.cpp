#include "field_rules.h"
#include "field_texts.h"

#include "fake_form.h"

#include <gtest/gtest.h>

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

std::vector<std::string_view> Controls(const std::vector<const MapField*>& fields)
{
    std::vector<std::string_view> controls;
    for (const MapField* field : fields)
        controls.push_back(field->control);
    return controls;
}

TEST(TooLongTexts, NamesEveryTextPastItsFieldInConversionOrder)
{
    FakeForm form = FakeForm::FreshWindow();
    form.SetRaw("edt_own", std::string(PhoneWidth, '1'));
    form.SetRaw("edt_r1", std::string(SmsWidth, 'a'));
    EXPECT_TRUE(TooLongTexts(form).empty()) << "a text as long as its field fits";

    form.SetRaw("edt_mm", "95170");
    form.SetRaw("edt_r2", std::string(SmsWidth + 1, 'b'));
    form.SetRaw("edt_call3", std::string(PhoneWidth + 1, '2'));
    const std::vector<std::string_view> expected = {"edt_call3", "edt_r2", "edt_mm"};
    EXPECT_EQ(Controls(TooLongTexts(form)), expected);
}

TEST(FieldTexts, ClampsEveryByteFieldOnEverySet)
{
    FieldTexts fields;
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
