// A Windows host without a window, for the tests and the benchmark: the
// fields in a FakeForm, the lamps, status and boxes recorded.
#pragma once

#include "fake_form.h"
#include "win_host_base.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class ConsoleHost : public WinHostBase, public kv73::TransferListener {
public:
    explicit ConsoleHost(WinReadWait readWait = WinSerialPort::DefaultReadWait)
        : WinHostBase(readWait)
    {
        Drive(engine_);
    }

    kv73::TransferEngine& Engine() { return engine_; }

    void LampChanged(kv73::Lamp lamp, kv73::LampColour colour) override { lamps[static_cast<int>(lamp)] = colour; }
    void ShowStatus(const std::string& text, const std::string& detail) override
    {
        status = text;
        statusDetail = detail;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void Report(const kv73::TransferReport& report) override { reports.push_back(report); }

    // Lets the host's messages run until `done` holds. The bound only stops a
    // broken link from hanging the run; it is no measure of speed.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            ProcessPendingEvents();
        }
        return true;
    }

    FakeForm form = FakeForm::FreshWindow();
    kv73::LampColour lamps[2] = {kv73::LampColour::Red, kv73::LampColour::Red};
    std::string status;
    std::string statusDetail;
    std::vector<std::string> messages;
    std::vector<kv73::TransferReport> reports;

private:
    kv73::TransferEngine engine_{*this, form, *this};
};
