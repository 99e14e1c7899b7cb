/*
 * Supplies the texts of a freshly started window and a way to set a text without the clamp.
 * FreshWindow walks MemoryMap, so a field added there gets a text here without further work, and
 * both functions write to the texts_ map inherited from FieldTexts.
 */
#include "fake_form.h"

#include "memory_map.h"

#include <utility>

using namespace kv73;

namespace {

constexpr std::string_view LifeSignText = "Ingen bevegelse er registrert av Omsorgsvarselen. Noe er feil.";

const std::map<std::string_view, std::string_view> StartTexts = {
    {"cbox_com", "com3"},
    {"edt_mm", "9517"},
    {"edt_xjsj", "24"},
    {"edt_h1", "#####"},
    {"edt_h2", "#####"},
    {"edt_h3", "#####"},
    {"edt_wdt1", " Ingen bevegelse er registrert av Omsorgsvarselen. Noe er feil."},
    {"edt_wdt2", LifeSignText},
    {"edt_wdt3", LifeSignText},
    {"edt_wdt4", LifeSignText},
    {"edt_m1", "Alarmknapp 1 ber om hjelp"},
    {"edt_m2", "Alarmknapp 2 ber om hjelp"},
    {"edt_m3", "Alarmknapp 3 ber om hjelp"},
    {"edt_d1", "Nettbortfall i mer enn 30 min."},
    {"edt_d2", "Nett tilbake.  Nett ok."},
    {"edt_d3", "Lavt batteri varsling!"},
    {"edt_r1", "SOS Alarmknapp ber om hjelp!"},
    {"edt_r2", "Omsorgsvarsel er i drift og alt er ok."},
};

// Goes by the field's bound and not its name; a control that is not in the map counts as no time
// edit.
bool IsTimeEdit(std::string_view control)
{
    const MapField* field = FindField(control);
    return field && (field->upperBound == HourBound || field->upperBound == MinuteBound);
}

} // namespace

FakeForm FakeForm::FreshWindow()
{
    FakeForm form;
    // Added by hand, apart from the MemoryMap loop; at() throws if its start text is missing.
    form.texts_.emplace("cbox_com", StartTexts.at("cbox_com"));
    for (const MapField& field : MemoryMap) {
        const auto start = StartTexts.find(field.control);
        // A listed start text wins, then "00" for time edits, then empty. edt_xjsj thus gets "24".
        const std::string_view text = start != StartTexts.end() ? start->second : IsTimeEdit(field.control) ? "00" : "";
        form.texts_.emplace(field.control, text);
    }
    return form;
}

void FakeForm::SetRaw(std::string_view control, const std::string& text)
{
    // Replaces the control's text, or adds the control if it is new.
    texts_[std::string(control)] = text;
}
