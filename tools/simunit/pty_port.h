// A pseudo-terminal standing in for the unit's serial port. Clients open it
// through a symbolic link to its slave device. The port keeps a slave
// descriptor of its own, so its master never sees a hang-up while no client
// has the port open, and a client may close and reopen it at will.
//
// As on a real serial line, bytes the unit sends are lost when no client is
// listening: what a client leaves unread when it closes the port, and what is
// sent while no client has it open, is dropped when a client opens or closes
// the port. That takes an inotify instance, of which a user has few (128 by
// default); a port opened without it keeps such bytes for the next client.
#pragma once

#include "failure.h"

#include <optional>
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
    // `watchClients`: drop unread bytes as a client opens or closes the port.
    std::optional<kv73::Failure> Open(const std::string& linkPath, bool watchClients = true);

    int Master() const { return master_; }
    // Readable when a client has opened or closed the port; -1 when the
    // port does not watch its clients.
    int ClientWatch() const { return watch_; }
    // Takes the events of ClientWatch() and drops the bytes no client read.
    void DropUnreadBytes();
    const std::string& SlaveName() const { return slaveName_; }

private:
    int master_ = -1;
    int slave_ = -1;
    int watch_ = -1;
    std::string slaveName_;
    std::string linkPath_;
};
