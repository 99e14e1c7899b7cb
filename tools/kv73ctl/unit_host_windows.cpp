// The engine's host on Windows: the host of the Windows window, whose
// timers and port notices go to a message-only window of its own.
#include "unit_host.h"
#include "win_host_base.h"

using namespace kv73;

namespace {

class WinUnitHost : public WinHostBase, public UnitHost {
public:
    WinUnitHost() { Drive(engine_); }

    TransferEngine& Engine() override { return engine_; }
    void ProcessPendingEvents() override {}

protected:
    void TimerTicked(Timer timer) override
    {
        if (timer == Timer::CloseAfterSuccess && closedAfterSuccess)
            closedAfterSuccess();
    }

private:
    TransferEngine engine_{*this, fields_, *this};
};

} // namespace

std::unique_ptr<UnitHost> UnitHost::Make()
{
    return std::make_unique<WinUnitHost>();
}
