// One line per unit on standard error: the wait for the unit's "on" button
// with the seconds waited, then the requests done of 35 or 28. On a terminal
// the lines are redrawn in place, with a bar; otherwise a line is printed
// whenever a unit's state changes, waiting lines every few seconds.
#pragma once

#include "unit_job.h"

#include <string>
#include <vector>

class ProgressBoard {
public:
    ProgressBoard(const std::vector<UnitJob*>& jobs, bool terminal);

    void Update();

private:
    // The port as shown, padded to the widest in LineOf.
    static std::string ShownPort(const UnitJob& job);
    std::string LineOf(const UnitJob& job) const;
    void Redraw();

    std::vector<UnitJob*> jobs_;
    bool terminal_;
    std::size_t portWidth_ = 0;
    bool drawn_ = false;
    std::vector<std::string> printed_;
    std::vector<int> shownStep_; // off a terminal: the part of the transfer last told
};
