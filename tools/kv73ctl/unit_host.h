// The transfer engine without a window: the fields are a FieldTexts, and
// the message panel and boxes show nothing: the engine's reports carry all
// that a job needs, and a box returns at once. The engine's host is the
// system's own (unit_host_linux.cpp, unit_host_windows.cpp).
//
// Nothing waits for the engine's turn before each received byte: with no
// window to keep answering, a chunk is taken in whole, and what else
// happened waits in the one event loop, as it does for every other event.
// (Running the loop once a byte made an upload's 128-byte replies poll the
// system a hundred times each, and starved other units' timers.)
#pragma once

#include "field_texts.h"
#include "transfer_engine.h"

#include <functional>
#include <memory>
#include <string>

class UnitHost : public kv73::TransferListener {
public:
    // The host of this system, with its engine.
    static std::unique_ptr<UnitHost> Make();
    ~UnitHost() override = default;

    kv73::FieldTexts& Fields() { return fields_; }
    // The port as given on the command line, in UTF-8; the port field holds
    // it in Windows-1252, as a profile does, and may have lost characters.
    void SetPort(const std::string& port);
    virtual kv73::TransferEngine& Engine() = 0;

    void ShowStatus(const std::string& text, const std::string& detail) override;
    void LampChanged(kv73::Lamp lamp, kv73::LampColour colour) override;
    void ShowMessage(const std::string& text) override;
    void Report(const kv73::TransferReport& report) override;

    std::function<void(const kv73::TransferReport&)> reported;
    // The port closed 20 ms after a success box, as the window's close timer
    // does: called after the engine's own tick of Timer::CloseAfterSuccess.
    std::function<void()> closedAfterSuccess;

protected:
    // Fields whose port opens by the name as given, not by its bytes.
    class PortFields : public kv73::FieldTexts {
    public:
        std::string PortName() const override { return port; }
        std::string port;
    };

    PortFields fields_;
};
