// A recording TransferHost and TransferListener, for the engine's tests and
// its fuzz target: the port is a list of written frames, timers are flags
// that the test fires by hand, and boxes return at once (after running an
// optional hook, to play events that arrive while a box is open). The form
// is a fresh window's. A fuzz host derives from it to check each call as it
// comes.
#pragma once

#include "fake_form.h"
#include "transfer_engine.h"
#include "transfer_host.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class FakeHost : public kv73::TransferHost, public kv73::TransferListener {
public:
    std::optional<kv73::Failure> OpenComm(const std::string& name) override
    {
        openedNames.push_back(name);
        if (!portOpens)
            return kv73::Failure{kv73::FailureCode::NoSuchPort, {}, "/dev/ttyS6"};
        portOpen = true;
        return std::nullopt;
    }
    void CloseComm() override { portOpen = false; }
    void WriteComm(std::span<const std::uint8_t> bytes) override
    {
        if (portOpen)
            written.emplace_back(bytes.begin(), bytes.end());
    }

    // A lost port, as the host's serial port tells it: closed, then reported
    // with the system's words.
    void LosePort(kv73::TransferEngine& engine, const std::string& words)
    {
        portOpen = false;
        engine.PortLost({kv73::FailureCode::PortLost, words, {}});
    }

    void StartTimer(kv73::Timer timer) override { running.insert(timer); }
    void StopTimer(kv73::Timer timer) override { running.erase(timer); }
    bool Running(kv73::Timer timer) const { return running.count(timer) != 0; }

    void LampChanged(kv73::Lamp lamp, kv73::LampColour colour) override { lamps[lamp] = colour; }
    void ShowStatus(const std::string& text, const std::string& detail) override
    {
        status = text;
        statusDetail = detail;
    }
    void ShowMessage(const std::string& text) override
    {
        messages.push_back(text);
        portOpenAtMessage = portOpen;
        if (whileMessageOpen)
            whileMessageOpen();
    }
    void Report(const kv73::TransferReport& report) override { reports.push_back(report); }
    void Settled() override { ++settled; }
    void ProcessPendingEvents() override
    {
        if (pendingEvents) {
            auto run = std::move(pendingEvents);
            pendingEvents = nullptr;
            run();
        }
    }

    FakeForm form = FakeForm::FreshWindow();
    bool portOpens = true;
    bool portOpen = false;
    bool portOpenAtMessage = false;
    std::vector<std::string> openedNames;
    std::vector<std::vector<std::uint8_t>> written;
    std::set<kv73::Timer> running;
    std::map<kv73::Lamp, kv73::LampColour> lamps{{kv73::Lamp::Port, kv73::LampColour::Red},
                                                 {kv73::Lamp::Activity, kv73::LampColour::Red}};
    std::string status;
    std::string statusDetail;
    std::vector<std::string> messages;
    std::vector<kv73::TransferReport> reports;
    std::function<void()> whileMessageOpen;
    std::function<void()> pendingEvents; // run once, at the next chance
    int settled = 0;
};
