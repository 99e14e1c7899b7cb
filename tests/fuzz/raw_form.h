// Fields by control name with no clamp, as a form may hold them before its
// edits have seen them.
#pragma once

#include "form_fields.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace fuzz {

class RawForm : public kv73::FormFields {
public:
    std::string Text(std::string_view control) const override
    {
        const auto it = texts_.find(control);
        return it != texts_.end() ? it->second : std::string();
    }
    void SetText(std::string_view control, const std::string& value) override { texts_[std::string(control)] = value; }

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

} // namespace fuzz
