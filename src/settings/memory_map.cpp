/*
 * Holds the table that ties each setting's place in the image to its control, and builds the
 * settings' names from the window's own labels. Small constexpr makers fill the rows, so that a
 * row states only what differs. FindField searches the table by control name. FieldLabel composes
 * all labels on its first call and afterwards picks one by the row's position in the table.
 */
#include "memory_map.h"

#include "blank.h"
#include "window_layout.h"
#include "windows1252.h"

#include <algorithm>
#include <string>

namespace kv73 {

namespace {

constexpr MapField Phone(int offset, std::string_view control, std::string_view labelControl)
{
    // Only the first of the three label parts is filled; the empty second one is where
    // ComposeLabel stops.
    return {offset, PhoneWidth, FieldKind::Text, control, 0, {{{labelControl}}}};
}
constexpr MapField Sms(int offset, std::string_view control, std::string_view labelControl)
{
    return {offset, SmsWidth, FieldKind::Text, control, 0, {{{labelControl}}}};
}
constexpr MapField Byte(int offset, std::string_view control, int bound, std::string_view labelControl)
{
    return {offset, 1, FieldKind::Byte, control, bound, {{{labelControl}}}};
}
// A time in the grid of "Grunn innstillinger": its row's label, the label over
// its column pair, and the word of the hour or minute label under it.
constexpr MapField Time(int offset, std::string_view control, int bound, LabelPart row, LabelPart columns,
                        LabelPart unit)
{
    return {offset, 1, FieldKind::Byte, control, bound, {{row, columns, unit}}};
}
// One label control holds both words, so Hour and Minute name the same control and differ in the
// word they take from it.
constexpr LabelPart Hour(std::string_view control)
{
    return {control, 0};
}
constexpr LabelPart Minute(std::string_view control)
{
    return {control, 1};
}
// Word 0 leaves the rest of the label's text out of the composed name.
constexpr LabelPart Medication{"Label19", 0}; // "Medisinvarsling tider"

} // namespace

// No two rows may overlap, as FormToImage writes them one after another. The password takes bytes
// 0 to 3 and the byte fields 4 to 28; the phone numbers follow each other every 20 bytes from 512
// to 751; the SMS texts lie 64 apart in groups that start at 1024, 1536, 2048, 2560 and 3072. The
// last one ends at 3199, below TransferEnd.
const std::array<MapField, 53> MemoryMap = {{
    Phone(512, "edt_own", "Label3"),
    Phone(532, "edt_key1", "Label2"),
    Phone(552, "edt_key2", "Label4"),
    Phone(572, "edt_key3", "Label6"),
    Phone(592, "edt_gsms1", "Label8"),
    Phone(612, "edt_gsms2", "Label10"),
    Phone(632, "edt_gsms3", "Label12"),
    Phone(652, "edt_call1", "Label5"),
    Phone(672, "edt_call2", "Label7"),
    Phone(692, "edt_call3", "Label9"),
    Phone(712, "edt_call4", "Label11"),
    Phone(732, "edt_call5", "Label13"),

    Sms(1024, "edt_wdt1", "Label39"),
    Sms(1088, "edt_wdt2", "Label40"),
    Sms(1152, "edt_wdt3", "Label41"),
    Sms(1216, "edt_wdt4", "Label42"),
    Sms(1536, "edt_h1", "Label43"),
    Sms(1600, "edt_h2", "Label44"),
    Sms(1664, "edt_h3", "Label45"),
    Sms(2048, "edt_m1", "Label46"),
    Sms(2112, "edt_m2", "Label47"),
    Sms(2176, "edt_m3", "Label48"),
    Sms(2560, "edt_d1", "Label49"),
    Sms(2624, "edt_d2", "Label50"),
    Sms(2688, "edt_d3", "Label51"),
    Sms(3072, "edt_r1", "Label54"),
    Sms(3136, "edt_r2", "Label55"),

    {0, PasswordWidth, FieldKind::Text, "edt_mm", 0, {{{"Label17"}}}},

    Time(4, "edt_gkh1", HourBound, {"Label27"}, {"Label22"}, Hour("Label23")),
    Time(5, "edt_gkf1", MinuteBound, {"Label27"}, {"Label22"}, Minute("Label23")),
    Time(6, "edt_gkh2", HourBound, {"Label31"}, {"Label22"}, Hour("Label23")),
    Time(7, "edt_gkf2", MinuteBound, {"Label31"}, {"Label22"}, Minute("Label23")),
    Time(8, "edt_gkh3", HourBound, {"Label34"}, {"Label22"}, Hour("Label23")),
    Time(9, "edt_gkf3", MinuteBound, {"Label34"}, {"Label22"}, Minute("Label23")),
    Time(10, "edt_gkh4", HourBound, {"Label37"}, {"Label22"}, Hour("Label23")),
    Time(11, "edt_gkf4", MinuteBound, {"Label37"}, {"Label22"}, Minute("Label23")),
    Time(12, "edt_gjh1", HourBound, {"Label27"}, {"Label24"}, Hour("Label25")),
    Time(13, "edt_gjf1", MinuteBound, {"Label27"}, {"Label24"}, Minute("Label25")),
    Time(14, "edt_gjh2", HourBound, {"Label31"}, {"Label24"}, Hour("Label25")),
    Time(15, "edt_gjf2", MinuteBound, {"Label31"}, {"Label24"}, Minute("Label25")),
    Time(16, "edt_gjh3", HourBound, {"Label34"}, {"Label24"}, Hour("Label25")),
    Time(17, "edt_gjf3", MinuteBound, {"Label34"}, {"Label24"}, Minute("Label25")),
    Time(18, "edt_gjh4", HourBound, {"Label37"}, {"Label24"}, Hour("Label25")),
    Time(19, "edt_gjf4", MinuteBound, {"Label37"}, {"Label24"}, Minute("Label25")),
    Time(20, "edt_dsh1", HourBound, Medication, {"Label26"}, Hour("Label20")),
    Time(21, "edt_dsf1", MinuteBound, Medication, {"Label26"}, Minute("Label20")),
    Time(22, "edt_dsh2", HourBound, Medication, {"Label30"}, Hour("Label20")),
    Time(23, "edt_dsf2", MinuteBound, Medication, {"Label30"}, Minute("Label20")),
    Time(24, "edt_dsh3", HourBound, Medication, {"Label33"}, Hour("Label20")),
    Time(25, "edt_dsf3", MinuteBound, Medication, {"Label33"}, Minute("Label20")),
    Time(26, "edt_dsh4", HourBound, Medication, {"Label36"}, Hour("Label20")),
    Time(27, "edt_dsf4", MinuteBound, Medication, {"Label36"}, Minute("Label20")),
    Byte(28, "edt_xjsj", IntervalBound, "Label15"),
}};

// The name has to match exactly, letter case included. The pointer leads into the table itself,
// which FieldLabel relies on.
const MapField* FindField(std::string_view control)
{
    const auto it = std::find_if(MemoryMap.begin(), MemoryMap.end(),
                                 [&](const MapField& f) { return f.control == control; });
    return it == MemoryMap.end() ? nullptr : &*it;
}

namespace {

std::string_view Word(std::string_view text, int index)
{
    // Each round drops the front word and counts the index down. In "ab  cd" with index 1, the
    // first round leaves "cd" and the second returns it. An index past the last word gives an
    // empty text; a negative one must not come here, and PartText keeps it out.
    for (text = TrimBlanks(text);; --index) {
        const auto end = std::find_if(text.begin(), text.end(), IsBlankByte) - text.begin();
        if (index == 0)
            return text.substr(0, static_cast<std::size_t>(end));
        text = TrimLeftBlanks(text.substr(static_cast<std::size_t>(end)));
    }
}

std::string_view PartText(const LabelPart& part)
{
    // Each part has to name a control of the window layout, as its text is read straight from the
    // result.
    std::string_view text = FindControl(part.control)->text;
    if (part.word >= 0)
        return Word(text, part.word);
    // The blanks go first, or a colon with blanks behind it would not be at the end and would
    // stay. The second trim takes blanks that stood before the colon.
    text = TrimBlanks(text);
    if (text.ends_with(':'))
        text.remove_suffix(1);
    return TrimRightBlanks(text);
}

std::string ComposeLabel(const MapField& field)
{
    std::string label;
    for (const LabelPart& part : field.labelParts) {
        // Parts are filled from the front, so the first empty one ends the label.
        if (part.control.empty())
            break;
        if (!label.empty())
            label += ' ';
        label += PartText(part);
    }
    // The parts are joined in the encoding of the window layout, UTF-8, and converted once as a
    // whole.
    return Utf8ToCp1252(label);
}

} // namespace

std::string_view FieldLabel(const MapField& field)
{
    // Built on first use, so the window layout is not read during program start. The strings stay
    // for the rest of the run, and the returned views with them.
    static const std::array<std::string, MemoryMap.size()> labels = [] {
        std::array<std::string, MemoryMap.size()> composed;
        for (std::size_t i = 0; i < MemoryMap.size(); ++i)
            composed[i] = ComposeLabel(MemoryMap[i]);
        return composed;
    }();
    // The index is the row's distance from the start of the table, so `field` has to be a row of
    // MemoryMap itself; a copy of one would give a wrong index.
    return labels[static_cast<std::size_t>(&field - MemoryMap.data())];
}

} // namespace kv73
