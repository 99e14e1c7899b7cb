/*
 * Keeps edit texts in a map by control name, filled with start values by the constructor and
 * clamped by setText on each later change. The constructor writes to the map directly, so the
 * start values do not pass through the clamp.
 */
#include "map_form.h"

#include "memory_map.h"
#include "number.h"

namespace {

const char* const LifeSignText = "Ingen bevegelse er registrert av Omsorgsvarselen. Noe er feil.";

} // namespace

MapForm::MapForm()
{
    // Gives every field a default first; the assignments below then replace some of them, such as
    // "00" by "24" for edt_xjsj, so this loop must stay ahead of them.
    for (const MapField& field : MemoryMap)
        texts[std::string(field.control)] = field.kind == FieldKind::Byte ? "00" : "";
    texts["cbox_com"] = "com3";
    texts["edt_mm"] = "9517";
    texts["edt_xjsj"] = "24";
    texts["edt_wdt1"] = std::string(" ") + LifeSignText;
    texts["edt_wdt2"] = texts["edt_wdt3"] = texts["edt_wdt4"] = LifeSignText;
    texts["edt_h1"] = texts["edt_h2"] = texts["edt_h3"] = "#####";
    texts["edt_m1"] = "Alarmknapp 1 ber om hjelp";
    texts["edt_m2"] = "Alarmknapp 2 ber om hjelp";
    texts["edt_m3"] = "Alarmknapp 3 ber om hjelp";
    texts["edt_d1"] = "Nettbortfall i mer enn 30 min.";
    texts["edt_d2"] = "Nett tilbake.  Nett ok.";
    texts["edt_d3"] = "Lavt batteri varsling!";
    texts["edt_r1"] = "SOS Alarmknapp ber om hjelp!";
    texts["edt_r2"] = "Omsorgsvarsel er i drift og alt er ok.";
}

std::string MapForm::text(std::string_view control) const
{
    // An unknown control reads as empty, and find adds no entry for it.
    const auto it = texts.find(control);
    return it == texts.end() ? std::string() : it->second;
}

// The window's clamp: empty -> "0", no number -> "0", above the bound -> the bound.
void MapForm::setText(std::string_view control, const std::string& text)
{
    std::string value = text;
    const MapField* field = FindField(control);
    // Only an upper bound applies: "-1" stays, and a number within the bound keeps its spelling,
    // so "07" is not shortened to "7". Text fields and unknown controls are stored as given.
    if (field && field->kind == FieldKind::Byte) {
        const auto number = ParseNumber(value.empty() ? "0" : value);
        if (value.empty() || !number)
            value = "0";
        else if (*number > field->upperBound)
            value = std::to_string(field->upperBound);
    }
    texts[std::string(control)] = value;
}
