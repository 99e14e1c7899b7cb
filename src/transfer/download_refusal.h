// What a download refuses before it starts: a text the unit cannot store as
// it stands, named by its field's label.
#pragma once

#include "form_fields.h"

#include <optional>
#include <string>

namespace kv73 {

// Why a download must not start: a text the unit cannot store as it stands
// (see RefusedTexts). `line` names the first such field by its label and says
// how many more there are; `detail` lists them all, one a line.
struct Refusal {
    std::string line;
    std::string detail;
};
std::optional<Refusal> DownloadRefusal(const FormFields& form);

} // namespace kv73
