#include "memory_map.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kv73;

namespace {

// A field is called by the labels the window shows beside it: trimmed, without
// a closing colon, and for a time the row's, the column's and the unit's.
TEST(FieldLabel, NamesAFieldAsTheWindowDoes)
{
    struct Row {
        const char* control;
        const char* label;
    };
    const Row rows[] = {
        {"edt_own", "Telefon nummer til SIM kort"},
        {"edt_call4", "Alarm oppringnings nr. 4"},
        {"edt_wdt1", "1. Livstegns sone"},
        {"edt_d2", "Nettet kommer tilbake (etter avbrudd)"},
        {"edt_r1", "Stor SOS alarmknapp tekst"},
        {"edt_mm", "Passord"},
        {"edt_xjsj", "Selv test intervall"},
        {"edt_gkh1", "1. Livstegnsdetektor Start tid time"},
        {"edt_gjf4", "4. Livstegnsdetektor Slutt tid minutt"},
        {"edt_dsh3", "Medisinvarsling Tid 3. Time"},
        {"edt_dsf1", "Medisinvarsling Tid 1. Minutt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        const MapField* field = FindField(row.control);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(FieldLabel(*field), row.label);
    }
}

TEST(FieldLabel, TellsEveryFieldApart)
{
    std::set<std::string> labels;
    for (const MapField& field : MemoryMap) {
        const std::string label(FieldLabel(field));
        EXPECT_FALSE(label.empty()) << field.control;
        EXPECT_NE(label.back(), ' ') << field.control;
        EXPECT_TRUE(labels.insert(label).second) << label;
    }
}

} // namespace
