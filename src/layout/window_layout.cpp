/*
 * Holds the window's layout as constant data, with small lookups over it. A row places its control
 * relative to its parent, so a child's place in the window is a sum: cbox_com at 56, 14 inside
 * GroupBox1 at 767, 72 stands at 823, 86. Rows, parents and TabOrder refer to one another by name
 * strings alone, which the compiler does not check, so a renamed control has to be changed
 * wherever its name is spelled. FindControl turns a name into its row, PortItems goes through it
 * to split the port box's text, and FontOf turns a row's font role into a family and size.
 */
#include "window_layout.h"

#include <algorithm>

namespace kv73 {

// Both roles share one family and differ in size alone. The sizes are pixels, not points: at 96
// dots per inch 11 pixels are 8.25 points and 15 are 11.25, so a caller that hands the number to a
// font call taking points gets text a third too large. The family view points at a string literal
// and stays valid for the whole run, so the result may be kept or copied freely.
FontSpec FontOf(FontRole role)
{
    // Instruction is the one role tested for, so Window and a role added to the enum later both
    // get 11 pixels until this line gives the new one a case. Rows that leave the font out take
    // Window from ControlLayout's default and end up with 11 too; Panel1 and Panel2 are the rows
    // that ask for Instruction, and so for 15.
    return role == FontRole::Instruction ? FontSpec{"MS Sans Serif", 15} : FontSpec{"MS Sans Serif", 11};
}

// clang-format off
const std::array<ControlLayout, 135> WindowControls = {{
    {ControlKind::Panel, "Panel1", "", {0, 0, 897, 25}, "Viktig:Etter programmering, trykk  \"Lagre innstillinger\". Lampen nederst som heter kommunikasjon blir gronn og informasjonslampen blinker rodt /gront. ", FontRole::Instruction, TextColour::Red},
    {ControlKind::Panel, "Panel2", "", {0, 26, 897, 23}, "Etter noen sekunder,  trykk \"on\" knappen bak enheten.    Hvis programmeringen er vellykket skal \"Download success\" komme opp.  ", FontRole::Instruction, TextColour::Red},
    {ControlKind::Button, "btn_down", "", {48, 56, 193, 33}, "Lagre innstillinger"},
    {ControlKind::Button, "btn_load", "", {276, 56, 197, 33}, "Lese Innstillinger"},
    {ControlKind::Button, "btn_save", "", {504, 56, 161, 33}, "Lagre profil "},
    {ControlKind::Button, "btn_read", "", {504, 104, 161, 33}, "Laste inn profil "},
    {ControlKind::Button, "btn_stop", "", {676, 64, 77, 65}, "Stopp"},
    {ControlKind::GroupBox, "GroupBox1", "", {767, 72, 130, 41}, "Com Innstilling"},
    {ControlKind::Label, "Label1", "GroupBox1", {4, 18, 52, 13}, "Com Port "},
    {ControlKind::PortBox, "cbox_com", "GroupBox1", {56, 14, 68, 21}, "com1\ncom2\ncom3\ncom4\ncom5", FontRole::Window, TextColour::WindowText, 0, true, 2},
    {ControlKind::Button, "btn_openc", "GroupBox1", {6, 14, 40, 21}, "Open", FontRole::Window, TextColour::WindowText, 0, false},
    {ControlKind::Button, "btn_closec", "GroupBox1", {6, 14, 40, 21}, "Close", FontRole::Window, TextColour::WindowText, 0, false},
    {ControlKind::GroupBox, "GroupBox6", "", {16, 96, 473, 201}, "Telefonnummer innstillinger"},
    {ControlKind::Label, "Label2", "GroupBox6", {8, 22, 140, 13}, "Mest brukte tel. nr. Knapp 1"},
    {ControlKind::Edit, "edt_key1", "GroupBox6", {150, 18, 84, 21}, "", FontRole::Window, TextColour::WindowText, 20},
    {ControlKind::Label, "Label3", "GroupBox6", {242, 22, 140, 13}, "Telefon nummer til SIM kort "},
    {ControlKind::Edit, "edt_own", "GroupBox6", {382, 18, 84, 21}, "", FontRole::Window, TextColour::WindowText, 20},
    {ControlKind::Label, "Label4", "GroupBox6", {8, 48, 140, 13}, "Mest brukte tel. nr. Knapp 2"},
    {ControlKind::Edit, "edt_key2", "GroupBox6", {150, 44, 84, 21}, "", FontRole::Window, TextColour::WindowText, 20},
    {ControlKind::Label, "Label5", "GroupBox6", {242, 48, 140, 13}, "Alarm oppringnings nr. 1"},
    {ControlKind::Edit, "edt_call1", "GroupBox6", {382, 44, 84, 21}, "", FontRole::Window, TextColour::WindowText, 20},
    {ControlKind::Label, "Label6", "GroupBox6", {8, 74, 140, 13}, "Mest brukte tel. nr. Knapp 3"},
    {ControlKind::Edit, "edt_key3", "GroupBox6", {150, 70, 84, 21}, "", FontRole::Window, TextColour::WindowText, 20},
    {ControlKind::Label, "Label7", "GroupBox6", {242, 74, 140, 13}, "Alarm oppringnings nr. 2"},
    {ControlKind::Edit, "edt_call2", "GroupBox6", {382, 70, 84, 21}, "", FontRole::Window, TextColour::WindowText, 20},
    {ControlKind::Label, "Label8", "GroupBox6", {8, 100, 140, 13}, "SMS Varslings nr. 1"},
    {ControlKind::Edit, "edt_gsms1", "GroupBox6", {150, 96, 84, 21}, "", FontRole::Window, TextColour::WindowText, 20},
    {ControlKind::Label, "Label9", "GroupBox6", {242, 100, 140, 13}, "Alarm oppringnings nr. 3"},
    {ControlKind::Edit, "edt_call3", "GroupBox6", {382, 96, 84, 21}, "", FontRole::Window, TextColour::WindowText, 20},
    {ControlKind::Label, "Label10", "GroupBox6", {8, 126, 140, 13}, "SMS Varslings nr. 2"},
    {ControlKind::Edit, "edt_gsms2", "GroupBox6", {150, 122, 84, 21}, "", FontRole::Window, TextColour::WindowText, 20},
    {ControlKind::Label, "Label11", "GroupBox6", {242, 126, 140, 13}, "Alarm oppringnings nr. 4 "},
    {ControlKind::Edit, "edt_call4", "GroupBox6", {382, 122, 84, 21}, "", FontRole::Window, TextColour::WindowText, 20},
    {ControlKind::Label, "Label12", "GroupBox6", {8, 152, 140, 13}, "SMS Varslings nr. 3 "},
    {ControlKind::Edit, "edt_gsms3", "GroupBox6", {150, 148, 84, 21}, "", FontRole::Window, TextColour::WindowText, 20},
    {ControlKind::Label, "Label13", "GroupBox6", {242, 152, 140, 13}, "Alarm oppringnings nr. 5"},
    {ControlKind::Edit, "edt_call5", "GroupBox6", {382, 148, 84, 21}, "", FontRole::Window, TextColour::WindowText, 20},
    {ControlKind::Label, "Label14", "GroupBox6", {8, 178, 300, 13}, "Tips: Skriv alltid +47 foran telefonnummer."},
    {ControlKind::GroupBox, "GroupBox2", "", {496, 144, 401, 153}, "Grunn innstillinger"},
    {ControlKind::Label, "Label15", "GroupBox2", {8, 20, 92, 13}, "Selv test intervall"},
    {ControlKind::Edit, "edt_xjsj", "GroupBox2", {100, 16, 32, 19}, "24", FontRole::Window, TextColour::WindowText, 3},
    {ControlKind::Label, "Label16", "GroupBox2", {136, 20, 50, 13}, "h(0-240)"},
    {ControlKind::Label, "Label17", "GroupBox2", {206, 20, 48, 13}, "Passord"},
    {ControlKind::Edit, "edt_mm", "GroupBox2", {256, 16, 44, 19}, "9517", FontRole::Window, TextColour::WindowText, 4},
    {ControlKind::Label, "Label18", "GroupBox2", {304, 20, 60, 13}, "(4 siffer)"},
    {ControlKind::Label, "Label19", "GroupBox2", {8, 42, 110, 13}, "Medisinvarsling tider"},
    {ControlKind::Label, "Label20", "GroupBox2", {40, 56, 70, 13}, "Time  Minutt"},
    {ControlKind::Label, "Label21", "GroupBox2", {110, 56, 104, 13}, "Livstegnsdetektorer "},
    {ControlKind::Label, "Label22", "GroupBox2", {222, 42, 60, 13}, "Start tid"},
    {ControlKind::Label, "Label23", "GroupBox2", {216, 56, 70, 13}, " time  minutt"},
    {ControlKind::Label, "Label24", "GroupBox2", {304, 42, 60, 13}, "Slutt tid"},
    {ControlKind::Label, "Label25", "GroupBox2", {298, 56, 70, 13}, " time  minutt"},
    {ControlKind::Label, "Label26", "GroupBox2", {8, 75, 30, 13}, "Tid 1."},
    {ControlKind::Edit, "edt_dsh1", "GroupBox2", {40, 72, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Edit, "edt_dsf1", "GroupBox2", {70, 72, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Label, "Label27", "GroupBox2", {110, 75, 108, 13}, "1. Livstegnsdetektor "},
    {ControlKind::Edit, "edt_gkh1", "GroupBox2", {220, 72, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Edit, "edt_gkf1", "GroupBox2", {250, 72, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Label, "Label28", "GroupBox2", {282, 75, 18, 13}, "---"},
    {ControlKind::Edit, "edt_gjh1", "GroupBox2", {302, 72, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Edit, "edt_gjf1", "GroupBox2", {332, 72, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Label, "Label30", "GroupBox2", {8, 94, 30, 13}, "Tid 2."},
    {ControlKind::Edit, "edt_dsh2", "GroupBox2", {40, 91, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Edit, "edt_dsf2", "GroupBox2", {70, 91, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Label, "Label31", "GroupBox2", {110, 94, 108, 13}, "2. Livstegnsdetektor "},
    {ControlKind::Edit, "edt_gkh2", "GroupBox2", {220, 91, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Edit, "edt_gkf2", "GroupBox2", {250, 91, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Label, "Label32", "GroupBox2", {282, 94, 18, 13}, "---"},
    {ControlKind::Edit, "edt_gjh2", "GroupBox2", {302, 91, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Edit, "edt_gjf2", "GroupBox2", {332, 91, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Label, "Label33", "GroupBox2", {8, 113, 30, 13}, "Tid 3."},
    {ControlKind::Edit, "edt_dsh3", "GroupBox2", {40, 110, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Edit, "edt_dsf3", "GroupBox2", {70, 110, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Label, "Label34", "GroupBox2", {110, 113, 108, 13}, "3. Livstegnsdetektor"},
    {ControlKind::Edit, "edt_gkh3", "GroupBox2", {220, 110, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Edit, "edt_gkf3", "GroupBox2", {250, 110, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Label, "Label35", "GroupBox2", {282, 113, 18, 13}, "---"},
    {ControlKind::Edit, "edt_gjh3", "GroupBox2", {302, 110, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Edit, "edt_gjf3", "GroupBox2", {332, 110, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Label, "Label36", "GroupBox2", {8, 132, 30, 13}, "Tid 4."},
    {ControlKind::Edit, "edt_dsh4", "GroupBox2", {40, 129, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Edit, "edt_dsf4", "GroupBox2", {70, 129, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Label, "Label37", "GroupBox2", {110, 132, 108, 13}, "4. Livstegnsdetektor"},
    {ControlKind::Edit, "edt_gkh4", "GroupBox2", {220, 129, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Edit, "edt_gkf4", "GroupBox2", {250, 129, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Label, "Label38", "GroupBox2", {282, 132, 18, 13}, "---"},
    {ControlKind::Edit, "edt_gjh4", "GroupBox2", {302, 129, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Edit, "edt_gjf4", "GroupBox2", {332, 129, 26, 18}, "00", FontRole::Window, TextColour::WindowText, 2},
    {ControlKind::Label, "Label29", "", {24, 296, 876, 13}, "Tips 1: SMS meldingene kan inneholde opptil 63 tegn. Nar en alarmhendelse trigges sendes det SMS til alle SMS telefonnummer samtidig. Ved en alarm starter omsorgsvarselen ringing til "},
    {ControlKind::Label, "Label52", "", {56, 312, 844, 13}, " de 5 alarmnr. i tur og orden (Totalt 3 ringerunder.) Hvis noen svarer opprettes en toveis taleforbindelse og selve oppringingen stopper."},
    {ControlKind::Label, "Label53", "", {24, 328, 876, 13}, "Tips 2: Selvtesten og powersjekk sender kun ut SMS til SMS telefonnummer 1."},
    {ControlKind::GroupBox, "GroupBox7", "", {11, 344, 886, 81}, " Livstegnsvarsling sendes kun ut nar det ikke har blitt registrert noe livstegn i den innstilte tiden:"},
    {ControlKind::Label, "Label39", "GroupBox7", {8, 24, 96, 13}, "1. Livstegns sone:  "},
    {ControlKind::Edit, "edt_wdt1", "GroupBox7", {104, 20, 336, 21}, " Ingen bevegelse er registrert av Omsorgsvarselen. Noe er feil.", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::Label, "Label40", "GroupBox7", {8, 52, 96, 13}, "2. Livstegns sone: "},
    {ControlKind::Edit, "edt_wdt2", "GroupBox7", {104, 48, 336, 21}, "Ingen bevegelse er registrert av Omsorgsvarselen. Noe er feil.", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::Label, "Label41", "GroupBox7", {446, 24, 96, 13}, "3. Livstegns sone: "},
    {ControlKind::Edit, "edt_wdt3", "GroupBox7", {542, 20, 336, 21}, "Ingen bevegelse er registrert av Omsorgsvarselen. Noe er feil.", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::Label, "Label42", "GroupBox7", {446, 52, 96, 13}, "4. Livstegns sone: "},
    {ControlKind::Edit, "edt_wdt4", "GroupBox7", {542, 48, 336, 21}, "Ingen bevegelse er registrert av Omsorgsvarselen. Noe er feil.", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::GroupBox, "GroupBox8", "", {8, 431, 889, 42}, "24 timers soner for SMS varsling. Overvaking av ulike tekniske alarmer."},
    {ControlKind::Label, "Label43", "GroupBox8", {8, 19, 94, 13}, "1. 24 timers sone:"},
    {ControlKind::Edit, "edt_h1", "GroupBox8", {102, 16, 194, 20}, "#####", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::Label, "Label44", "GroupBox8", {302, 19, 94, 13}, "2. 24 timers sone:"},
    {ControlKind::Edit, "edt_h2", "GroupBox8", {396, 16, 194, 20}, "#####", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::Label, "Label45", "GroupBox8", {596, 19, 94, 13}, "3. 24 timers sone:"},
    {ControlKind::Edit, "edt_h3", "GroupBox8", {690, 16, 194, 20}, "#####", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::GroupBox, "GroupBox9", "", {9, 479, 888, 42}, "Alarmknapp SMS innhold.  SMS tekst til fra halssmykkeknappene for a be om hjelp."},
    {ControlKind::Label, "Label46", "GroupBox9", {8, 19, 76, 13}, "1.Alarmknapp:"},
    {ControlKind::Edit, "edt_m1", "GroupBox9", {84, 16, 212, 20}, "Alarmknapp 1 ber om hjelp", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::Label, "Label47", "GroupBox9", {302, 19, 76, 13}, "2. Alarmknapp:"},
    {ControlKind::Edit, "edt_m2", "GroupBox9", {378, 16, 212, 20}, "Alarmknapp 2 ber om hjelp", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::Label, "Label48", "GroupBox9", {596, 19, 76, 13}, "3.Alarmknapp:"},
    {ControlKind::Edit, "edt_m3", "GroupBox9", {672, 16, 212, 20}, "Alarmknapp 3 ber om hjelp", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::GroupBox, "GroupBox10", "", {10, 528, 887, 65}, "Tekstmelding om nettbortfall."},
    {ControlKind::Label, "Label49", "GroupBox10", {8, 19, 206, 13}, "Nettbortfall i lengre tid enn 30 minutter: "},
    {ControlKind::Edit, "edt_d1", "GroupBox10", {214, 16, 224, 20}, "Nettbortfall i mer enn 30 min.", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::Label, "Label50", "GroupBox10", {8, 42, 206, 13}, "Nettet kommer tilbake (etter avbrudd) :"},
    {ControlKind::Edit, "edt_d2", "GroupBox10", {214, 39, 224, 20}, "Nett tilbake.  Nett ok.", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::Label, "Label51", "GroupBox10", {446, 19, 202, 13}, "Varsling av lav spenning i reservebatteri:"},
    {ControlKind::Edit, "edt_d3", "GroupBox10", {648, 16, 230, 20}, "Lavt batteri varsling!", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::GroupBox, "GroupBox11", "", {8, 598, 889, 44}, "Stor SOS knapp og selvtest rapport. "},
    {ControlKind::Label, "Label54", "GroupBox11", {8, 21, 150, 13}, "Stor SOS alarmknapp tekst:   "},
    {ControlKind::Edit, "edt_r1", "GroupBox11", {158, 17, 284, 20}, "SOS Alarmknapp ber om hjelp!", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::Label, "Label55", "GroupBox11", {450, 21, 92, 13}, "Selvtest rapport: "},
    {ControlKind::Edit, "edt_r2", "GroupBox11", {542, 17, 338, 20}, "Omsorgsvarsel er i drift og alt er ok.", FontRole::Window, TextColour::WindowText, 64},
    {ControlKind::StatusBar, "MYSbar", "", {0, 647, 900, 25}, ""},
    {ControlKind::StatusPanel, "MYSbar_panel0", "MYSbar", {0, 0, 140, 25}, "Serial port status"},
    {ControlKind::StatusPanel, "MYSbar_panel1", "MYSbar", {140, 0, 25, 25}, ""},
    {ControlKind::StatusPanel, "MYSbar_panel2", "MYSbar", {165, 0, 98, 25}, "Kommunikasjon"},
    {ControlKind::StatusPanel, "MYSbar_panel3", "MYSbar", {263, 0, 25, 25}, ""},
    {ControlKind::StatusPanel, "MYSbar_panel4", "MYSbar", {288, 0, 85, 25}, "Informasjon"},
    {ControlKind::StatusPanel, "MYSbar_panel5", "MYSbar", {373, 0, 527, 25}, ""},
    {ControlKind::Lamp, "s_com", "MYSbar", {149, 6, 15, 15}, ""},
    {ControlKind::Lamp, "s_status", "MYSbar", {270, 7, 15, 15}, ""},
}};
// clang-format on

const std::array<std::string_view, 59> TabOrder = {
    "cbox_com", "btn_down",  "btn_save",  "btn_read",  "btn_load",  "btn_stop",  "edt_own",   "edt_key1",  "edt_key2",
    "edt_key3", "edt_gsms1", "edt_gsms2", "edt_gsms3", "edt_call1", "edt_call2", "edt_call3", "edt_call4", "edt_call5",
    "edt_wdt1", "edt_wdt2",  "edt_wdt3",  "edt_wdt4",  "edt_h1",    "edt_h2",    "edt_h3",    "edt_m1",    "edt_m3",
    "edt_m2",   "edt_d1",    "edt_d2",    "edt_d3",    "edt_r1",    "edt_r2",    "edt_mm",    "edt_gkh1",  "edt_gkf1",
    "edt_gjh1", "edt_gjf1",  "edt_gkh2",  "edt_gkf2",  "edt_gjh2",  "edt_gjf2",  "edt_gkh3",  "edt_gkf3",  "edt_gjh3",
    "edt_gjf3", "edt_gkh4",  "edt_gkf4",  "edt_gjh4",  "edt_gjf4",  "edt_dsh1",  "edt_dsf1",  "edt_dsh2",  "edt_dsf2",
    "edt_dsh3", "edt_dsf3",  "edt_dsh4",  "edt_dsf4",  "edt_xjsj",
};

// The result points into WindowControls itself: the caller does not own it, must not free it, and
// may keep it for the whole run, since the table is constant and does not move. Subtracting
// WindowControls.data() from it gives the row's place in creation order, which is 2 for btn_down.
// The name has to match exactly, case and blanks included, so "btn_down" finds a row and
// "Btn_Down" does not. A caller that cannot be sure of the name has to test for nullptr before it
// reads the row.
const ControlLayout* FindControl(std::string_view name)
{
    // A plain scan from the first row: Panel1 takes one comparison, s_status in the last row takes
    // 135. The rows cannot be sorted to shorten it, since their order also decides creation and
    // overlap. With two rows of one name the first would win and the second could not be reached,
    // hence the rule that names are unique. The array's size is written out by hand, here and in
    // the header: a row taken out without lowering it leaves a blank row at the end, which an
    // empty name would then match.
    const auto it = std::find_if(WindowControls.begin(), WindowControls.end(),
                                 [&](const ControlLayout& c) { return c.name == name; });
    // find_if gives end() when nothing matched, and end() must not be dereferenced, so the test
    // comes first. &*it then makes a plain pointer out of the iterator, which works whether or not
    // the library's array iterator is itself a pointer. An empty name comes out as nullptr,
    // because every row in the table has a name.
    return it == WindowControls.end() ? nullptr : &*it;
}

// Cuts the text into views without copying characters; they look into the table's literal and so
// stay valid for the whole run. They are not null-terminated: the data of the first item runs on
// into the line break and the items after it, so a caller that needs a C string has to build a
// std::string from the view first. The count of 5 is part of the return type and has to change
// together with the row's text: a sixth item would be dropped silently, and with four the last
// slot would be an empty view.
std::array<std::string_view, 5> PortItems()
{
    std::array<std::string_view, 5> items{};
    // Relies on the cbox_com row being in the table, as the pointer is read without a test;
    // renaming or removing that row needs a matching change here. rest is a view of its own, so
    // shortening it in the loop moves its start and length while the table's text stays whole for
    // the next call.
    std::string_view rest = FindControl("cbox_com")->text;
    // The loop runs over the slots, not over the text, so it takes five turns whatever the text
    // holds and cannot write past the array. Before each turn rest starts at the first character
    // of the next item; with the present text its length goes from 24 to 19, 14, 9, 4 and then 0.
    for (std::string_view& item : items) {
        const auto end = rest.find('\n');
        // end is the position of the break and so also the length of the item: in "com1\ncom2" it
        // is 4, and the item is com1 without the break. For the last item find returns npos, which
        // substr cuts down to the characters left, so com5 comes out whole with no case of its
        // own. Blanks around an item would be kept.
        item = rest.substr(0, end);
        // npos has to be tested before 1 is added: it is the largest size value, so npos + 1 wraps
        // to 0, rest would stay com5 instead of becoming empty, and slots still to fill would
        // repeat it. Otherwise the + 1 steps over the break, so after com1 with end at 4 the next
        // item starts at 5. A break as the very last character is no special case, since substr at
        // exactly the view's size gives an empty view and does not throw.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    // The items keep the order of the row's text, so index 0 is com1 and index 4 is com5. Nothing
    // is cached: each call looks the row up and splits it anew, which a caller in a loop can avoid
    // by keeping the array.
    return items;
}

} // namespace kv73
