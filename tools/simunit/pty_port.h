// A pseudo-terminal standing in for the unit's serial port. Clients open it
// through a symbolic link to its slave device. The port keeps a slave
// descriptor of its own, so its master never sees a hang-up while no client
// has the port open, and a client may close and reopen it at will.
#pragma once

#include <string>

class PtyPort {
public:
    PtyPort() = default;
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;
    // Closes the pseudo-terminal and removes the link if it still leads here.
    ~PtyPort();

    // Opens a raw pseudo-terminal and links `linkPath` to its slave. A
    // symbolic link already at `linkPath` is replaced; any other file is not.
    bool Open(const std::string& linkPath, std::string& error);

    int Master() const { return master_; }
    const std::string& SlaveName() const { return slaveName_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    std::string linkPath_;
};
