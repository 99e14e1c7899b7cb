// The unit's side of the protocol: what it answers to each verified frame,
// with the chosen faults worked in. It does no I/O and keeps no time; the
// caller sends what it returns.
#pragma once

#include "faults.h"
#include "frame.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using UnitMemory = std::array<std::uint8_t, kv73::TransferEnd>;

// A reply and how it goes on the line.
struct Reply {
    kv73::Bytes frame;
    kv73::Bytes stray; // sent before the frame
    int delayMs = 0;
    int splitGapMs = -1;  // 0 or more: the frame goes out in two halves
    bool dropped = false; // built, and not sent
    std::string faults;   // names of the faults worked in, comma separated
};

struct Answer {
    enum class Kind { Ignored, Connect, Request };
    Kind kind = Kind::Ignored;
    int number = 0;             // of the connect request or request
    std::optional<Reply> reply; // empty: the unit stays silent
    bool memoryChanged = false;
};

class SimulatedUnit {
public:
    // beaconsBeforeOn: connect requests ignored before the unit switches
    // itself on (0: on at once); empty: only SwitchOn() switches it on.
    SimulatedUnit(std::optional<int> beaconsBeforeOn, std::vector<Fault> faults, const UnitMemory& memory);

    // The unit's "on" button.
    void SwitchOn();
    bool IsOn() const { return on_; }

    Answer Take(const kv73::FrameRecord& frame);

    const UnitMemory& Memory() const { return memory_; }

private:
    bool SwitchesOnAt(const kv73::FrameRecord& frame);
    Answer Connect();
    Answer Request(const kv73::FrameRecord& frame);
    bool Fires(FaultKind kind, int index);
    const Fault* Due(FaultKind kind, int index);
    void Shape(Reply& reply, int index);

    bool on_ = false;
    std::optional<int> beaconsLeft_;
    int connects_ = 0;
    int requests_ = 0;
    std::vector<Fault> faults_;
    UnitMemory memory_;
};
