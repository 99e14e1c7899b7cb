// A recording TransferHost: the port is a list of written frames, timers are
// flags that the test fires by hand, and boxes return at once (after running
// an optional hook, to play events that arrive while a box is open).
#pragma once

#include "fake_form.h"
#include "transfer_host.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Stands in for the host in transfer tests: calls change plain public members, which a test can
// set beforehand and inspect afterwards. Control texts go to a FakeForm, so its clamps apply to
// whatever is written back. Nothing happens by itself: a timer is only a name in a set, and events
// arrive only through the two hooks.
class FakeHost : public TransferHost {
public:
    std::string text(std::string_view control) const override { return form.text(control); }
    void setText(std::string_view control, const std::string& text) override { form.setText(control, text); }

    bool OpenComm(const std::string& name, std::string& reason) override
    {
        // Records the name before the outcome is known, so refused attempts are listed too.
        openedNames.push_back(name);
        if (!portOpens) {
            reason = "no such device";
            return false;
        }
        portOpen = true;
        return true;
    }
    void CloseComm() override { portOpen = false; }
    void WriteComm(std::span<const std::uint8_t> bytes) override
    {
        // Frames sent while the port is closed are dropped, so written holds only what went out on
        // an open port.
        if (portOpen)
            written.emplace_back(bytes.begin(), bytes.end());
    }

    // A set, so starting a running timer again changes nothing and one stop ends it.
    void StartTimer(Timer timer) override { running.insert(timer); }
    void StopTimer(Timer timer) override { running.erase(timer); }
    bool Running(Timer timer) const { return running.count(timer) != 0; }

    void SetLamp(Lamp lamp, LampColour colour) override { lamps[lamp] = colour; }
    LampColour LampState(Lamp lamp) const override { return lamps.at(lamp); }
    void ShowStatus(const std::string& text, const std::string& detail) override
    {
        status = text;
        statusDetail = detail;
    }
    void ShowMessage(const std::string& text) override
    {
        messages.push_back(text);
        // Taken before the hook runs, since the hook may open or close the port.
        portOpenAtMessage = portOpen;
        if (whileMessageOpen)
            whileMessageOpen();
    }
    void Report(const TransferReport& report) override { reports.push_back(report); }
    void ProcessPendingEvents() override
    {
        if (pendingEvents) {
            // The hook is moved out and cleared before it runs. A nested call therefore does not
            // run it again, and the hook can set a successor that is not wiped afterwards.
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
    std::set<Timer> running;
    // Both lamps need an entry from the start, because LampState uses at(), which throws for a
    // missing one.
    std::map<Lamp, LampColour> lamps{{Lamp::Port, LampColour::Red}, {Lamp::Activity, LampColour::Red}};
    std::string status;
    std::string statusDetail;
    std::vector<std::string> messages;
    std::vector<TransferReport> reports;
    // Unlike pendingEvents this stays set and runs for every message, so a hook that raises
    // another box is entered again.
    std::function<void()> whileMessageOpen;
    std::function<void()> pendingEvents;  // run once, at the next chance
};
