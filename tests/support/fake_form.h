// A stand-in for the window: texts by control name, with the window's range
// clamps on the hour, minute and interval edits, and its start texts.
#pragma once

#include "field_texts.h"

#include <string>
#include <string_view>

class FakeForm : public kv73::FieldTexts {
public:
    // Every profile control with the text it shows right after start-up.
    static FakeForm FreshWindow();

    // Sets a text without the clamp, as no window edit would hold it.
    void SetRaw(std::string_view control, const std::string& text);
};
