// A window without a toolkit, for the model's tests: it records what the
// model asks it to show, answers the unsaved-edits question and the file
// dialogs as the test says, and returns from each box at once (after running
// an optional hook, to play what happens while a box is up).
#pragma once

#include "fake_host.h"
#include "window_model.h"
#include "window_view.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class RecordingView : public kv73::WindowView {
public:
    void Show(kv73::Shown parts) override { shown.push_back(parts); }
    void ShowText(std::string_view control) override { texts.emplace_back(control); }
    void ShowInformation(const std::u16string& text) override
    {
        boxes.push_back(text);
        if (whileBoxUp)
            whileBoxUp();
    }
    bool AskDiscard() override
    {
        ++questions;
        return discard;
    }
    std::optional<std::string> ChooseProfile(kv73::ProfileDialog dialog, const std::string& startFile) override
    {
        dialogs.push_back({dialog, startFile});
        return chosenFile;
    }

    void ShowLamps() override {}
    void ShowPanel() override {}
    void ShowProgress() override {}
    void ShowPorts() override {}
    void ShowPortTip() override {}

    struct Dialog {
        kv73::ProfileDialog dialog;
        std::string startFile;
    };

    std::vector<kv73::Shown> shown;
    std::vector<std::string> texts;
    std::vector<std::u16string> boxes;
    std::function<void()> whileBoxUp;
    int questions = 0;
    bool discard = false;
    std::vector<Dialog> dialogs;
    std::optional<std::string> chosenFile; // what the next dialogs return
};

// A model over a recording platform and view.
struct ModelBench {
    ModelBench() { host.portOpens = false; }

    FakeHost host;
    RecordingView view;
    kv73::WindowModel model{host, view};
};
