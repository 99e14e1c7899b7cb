#include "memory_map.h"

#include <algorithm>

namespace {

constexpr MapField Phone(int offset, std::string_view control)
{
    return {offset, PhoneWidth, FieldKind::Text, control, 0};
}
constexpr MapField Sms(int offset, std::string_view control)
{
    return {offset, SmsWidth, FieldKind::Text, control, 0};
}
constexpr MapField Byte(int offset, std::string_view control, int bound)
{
    return {offset, 1, FieldKind::Byte, control, bound};
}

} // namespace

const std::array<MapField, 53> MemoryMap = {{
    Phone(512, "edt_own"),
    Phone(532, "edt_key1"),
    Phone(552, "edt_key2"),
    Phone(572, "edt_key3"),
    Phone(592, "edt_gsms1"),
    Phone(612, "edt_gsms2"),
    Phone(632, "edt_gsms3"),
    Phone(652, "edt_call1"),
    Phone(672, "edt_call2"),
    Phone(692, "edt_call3"),
    Phone(712, "edt_call4"),
    Phone(732, "edt_call5"),

    Sms(1024, "edt_wdt1"),
    Sms(1088, "edt_wdt2"),
    Sms(1152, "edt_wdt3"),
    Sms(1216, "edt_wdt4"),
    Sms(1536, "edt_h1"),
    Sms(1600, "edt_h2"),
    Sms(1664, "edt_h3"),
    Sms(2048, "edt_m1"),
    Sms(2112, "edt_m2"),
    Sms(2176, "edt_m3"),
    Sms(2560, "edt_d1"),
    Sms(2624, "edt_d2"),
    Sms(2688, "edt_d3"),
    Sms(3072, "edt_r1"),
    Sms(3136, "edt_r2"),

    {0, PasswordWidth, FieldKind::Text, "edt_mm", 0},

    Byte(4, "edt_gkh1", HourBound),
    Byte(5, "edt_gkf1", MinuteBound),
    Byte(6, "edt_gkh2", HourBound),
    Byte(7, "edt_gkf2", MinuteBound),
    Byte(8, "edt_gkh3", HourBound),
    Byte(9, "edt_gkf3", MinuteBound),
    Byte(10, "edt_gkh4", HourBound),
    Byte(11, "edt_gkf4", MinuteBound),
    Byte(12, "edt_gjh1", HourBound),
    Byte(13, "edt_gjf1", MinuteBound),
    Byte(14, "edt_gjh2", HourBound),
    Byte(15, "edt_gjf2", MinuteBound),
    Byte(16, "edt_gjh3", HourBound),
    Byte(17, "edt_gjf3", MinuteBound),
    Byte(18, "edt_gjh4", HourBound),
    Byte(19, "edt_gjf4", MinuteBound),
    Byte(20, "edt_dsh1", HourBound),
    Byte(21, "edt_dsf1", MinuteBound),
    Byte(22, "edt_dsh2", HourBound),
    Byte(23, "edt_dsf2", MinuteBound),
    Byte(24, "edt_dsh3", HourBound),
    Byte(25, "edt_dsf3", MinuteBound),
    Byte(26, "edt_dsh4", HourBound),
    Byte(27, "edt_dsf4", MinuteBound),
    Byte(28, "edt_xjsj", IntervalBound),
}};

const MapField* FindField(std::string_view control)
{
    const auto it = std::find_if(MemoryMap.begin(), MemoryMap.end(),
                                 [&](const MapField& f) { return f.control == control; });
    return it == MemoryMap.end() ? nullptr : &*it;
}
