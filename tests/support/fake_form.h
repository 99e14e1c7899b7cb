// A stand-in for the window: texts by control name, with the window's range
// clamps on the hour, minute and interval edits.
#pragma once

#include "form_fields.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

class FakeForm : public FormFields {
public:
    // Every profile control with the text it shows right after start-up.
    static FakeForm FreshWindow();

    std::string text(std::string_view control) const override;
    void setText(std::string_view control, const std::string& text) override;
    // Sets a text without the clamp, as no window edit would hold it.
    void setRaw(std::string_view control, const std::string& text);

private:
    void clamp(std::string_view control, int bound);

    std::map<std::string, std::string, std::less<>> texts_;
};
