// A pseudo-terminal in raw mode as the far end of a serial line: the code
// under test opens path(), the test works the master side.
#pragma once

#include "frame.h"

#include <functional>
#include <span>
#include <string>

class PseudoTerminal {
public:
    // With `holdSlave`, the test keeps the slave open too, so that the master
    // sees no hang-up while the port under test is closed.
    explicit PseudoTerminal(bool holdSlave = false);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    int Master() const { return master_; }
    void CloseMaster();

    // Writes all of `bytes`; while the line is full, `wait` runs (it should
    // let the reader on the slave side take some).
    void Send(std::span<const std::uint8_t> bytes, const std::function<void()>& wait);
    // What the master has to read now; empty when nothing.
    kv73::Bytes TakeAvailable();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};
