// The engine's host on Linux: the Qt host that the window's engine runs on.
#include "host_base.h"
#include "unit_host.h"

#include <QObject>

using namespace kv73;

namespace {

class QtUnitHost : public QObject, public HostBase, public UnitHost {
public:
    QtUnitHost()
        : HostBase(this)
    {
        Drive(engine_);
        // Connected after the engine's own handler, so the port is closed by then.
        connect(&timer_gb, &QTimer::timeout, this, [this] {
            if (closedAfterSuccess)
                closedAfterSuccess();
        });
    }

    TransferEngine& Engine() override { return engine_; }
    void ProcessPendingEvents() override {}

private:
    TransferEngine engine_{*this, fields_, *this};
};

} // namespace

std::unique_ptr<UnitHost> UnitHost::Make()
{
    return std::make_unique<QtUnitHost>();
}
