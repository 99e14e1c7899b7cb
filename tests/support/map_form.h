// A form for tests: edit texts by control name, with the window's start
// values and the window's range clamps on every change.
#pragma once

#include "form_fields.h"

#include <map>
#include <string>
#include <string_view>

class MapForm : public FormFields {
public:
    MapForm();  // the window's start values

    std::string text(std::string_view control) const override;
    void setText(std::string_view control, const std::string& text) override;

    std::map<std::string, std::string, std::less<>> texts;
};
