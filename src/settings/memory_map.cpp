#include "memory_map.h"

#include <algorithm>

namespace kv73 {

namespace {

constexpr MapField Phone(int offset, std::string_view control, std::string_view label)
{
    return {offset, PhoneWidth, FieldKind::Text, control, 0, label};
}
constexpr MapField Sms(int offset, std::string_view control, std::string_view label)
{
    return {offset, SmsWidth, FieldKind::Text, control, 0, label};
}
constexpr MapField Byte(int offset, std::string_view control, int bound, std::string_view label)
{
    return {offset, 1, FieldKind::Byte, control, bound, label};
}

} // namespace

const std::array<MapField, 53> MemoryMap = {{
    Phone(512, "edt_own", "Telefon nummer til SIM kort"),
    Phone(532, "edt_key1", "Mest brukte tel. nr. Knapp 1"),
    Phone(552, "edt_key2", "Mest brukte tel. nr. Knapp 2"),
    Phone(572, "edt_key3", "Mest brukte tel. nr. Knapp 3"),
    Phone(592, "edt_gsms1", "SMS Varslings nr. 1"),
    Phone(612, "edt_gsms2", "SMS Varslings nr. 2"),
    Phone(632, "edt_gsms3", "SMS Varslings nr. 3"),
    Phone(652, "edt_call1", "Alarm oppringnings nr. 1"),
    Phone(672, "edt_call2", "Alarm oppringnings nr. 2"),
    Phone(692, "edt_call3", "Alarm oppringnings nr. 3"),
    Phone(712, "edt_call4", "Alarm oppringnings nr. 4"),
    Phone(732, "edt_call5", "Alarm oppringnings nr. 5"),

    Sms(1024, "edt_wdt1", "1. Livstegns sone"),
    Sms(1088, "edt_wdt2", "2. Livstegns sone"),
    Sms(1152, "edt_wdt3", "3. Livstegns sone"),
    Sms(1216, "edt_wdt4", "4. Livstegns sone"),
    Sms(1536, "edt_h1", "1. 24 timers sone"),
    Sms(1600, "edt_h2", "2. 24 timers sone"),
    Sms(1664, "edt_h3", "3. 24 timers sone"),
    Sms(2048, "edt_m1", "1.Alarmknapp"),
    Sms(2112, "edt_m2", "2. Alarmknapp"),
    Sms(2176, "edt_m3", "3.Alarmknapp"),
    Sms(2560, "edt_d1", "Nettbortfall i lengre tid enn 30 minutter"),
    Sms(2624, "edt_d2", "Nettet kommer tilbake (etter avbrudd)"),
    Sms(2688, "edt_d3", "Varsling av lav spenning i reservebatteri"),
    Sms(3072, "edt_r1", "Stor SOS alarmknapp tekst"),
    Sms(3136, "edt_r2", "Selvtest rapport"),

    {0, PasswordWidth, FieldKind::Text, "edt_mm", 0, "Passord"},

    Byte(4, "edt_gkh1", HourBound, "1. Livstegnsdetektor Start tid time"),
    Byte(5, "edt_gkf1", MinuteBound, "1. Livstegnsdetektor Start tid minutt"),
    Byte(6, "edt_gkh2", HourBound, "2. Livstegnsdetektor Start tid time"),
    Byte(7, "edt_gkf2", MinuteBound, "2. Livstegnsdetektor Start tid minutt"),
    Byte(8, "edt_gkh3", HourBound, "3. Livstegnsdetektor Start tid time"),
    Byte(9, "edt_gkf3", MinuteBound, "3. Livstegnsdetektor Start tid minutt"),
    Byte(10, "edt_gkh4", HourBound, "4. Livstegnsdetektor Start tid time"),
    Byte(11, "edt_gkf4", MinuteBound, "4. Livstegnsdetektor Start tid minutt"),
    Byte(12, "edt_gjh1", HourBound, "1. Livstegnsdetektor Slutt tid time"),
    Byte(13, "edt_gjf1", MinuteBound, "1. Livstegnsdetektor Slutt tid minutt"),
    Byte(14, "edt_gjh2", HourBound, "2. Livstegnsdetektor Slutt tid time"),
    Byte(15, "edt_gjf2", MinuteBound, "2. Livstegnsdetektor Slutt tid minutt"),
    Byte(16, "edt_gjh3", HourBound, "3. Livstegnsdetektor Slutt tid time"),
    Byte(17, "edt_gjf3", MinuteBound, "3. Livstegnsdetektor Slutt tid minutt"),
    Byte(18, "edt_gjh4", HourBound, "4. Livstegnsdetektor Slutt tid time"),
    Byte(19, "edt_gjf4", MinuteBound, "4. Livstegnsdetektor Slutt tid minutt"),
    Byte(20, "edt_dsh1", HourBound, "Medisinvarsling Tid 1. Time"),
    Byte(21, "edt_dsf1", MinuteBound, "Medisinvarsling Tid 1. Minutt"),
    Byte(22, "edt_dsh2", HourBound, "Medisinvarsling Tid 2. Time"),
    Byte(23, "edt_dsf2", MinuteBound, "Medisinvarsling Tid 2. Minutt"),
    Byte(24, "edt_dsh3", HourBound, "Medisinvarsling Tid 3. Time"),
    Byte(25, "edt_dsf3", MinuteBound, "Medisinvarsling Tid 3. Minutt"),
    Byte(26, "edt_dsh4", HourBound, "Medisinvarsling Tid 4. Time"),
    Byte(27, "edt_dsf4", MinuteBound, "Medisinvarsling Tid 4. Minutt"),
    Byte(28, "edt_xjsj", IntervalBound, "Selv test intervall"),
}};

const MapField* FindField(std::string_view control)
{
    const auto it = std::find_if(MemoryMap.begin(), MemoryMap.end(),
                                 [&](const MapField& f) { return f.control == control; });
    return it == MemoryMap.end() ? nullptr : &*it;
}

} // namespace kv73
