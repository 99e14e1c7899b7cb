#include "host_base.h"

#include "cp1252.h"

#include <QCoreApplication>

using namespace kv73;

namespace {

constexpr int BeaconInterval = 200;
constexpr int ResendInterval = 2000;
constexpr int CloseAfterSuccessInterval = 20;

void SetUpTimer(QTimer& timer, const char* name, int interval)
{
    timer.setObjectName(QLatin1String(name));
    timer.setInterval(interval);
}

} // namespace

HostBase::HostBase(QObject* owner)
    : timer_tb(owner)
    , timer_cf(owner)
    , timer_gb(owner)
    , mycom(owner)
{
    SetUpTimer(timer_tb, "timer_tb", BeaconInterval);
    SetUpTimer(timer_cf, "timer_cf", ResendInterval);
    SetUpTimer(timer_gb, "timer_gb", CloseAfterSuccessInterval);
    mycom.setObjectName(QStringLiteral("mycom"));

    TransferEngine* e = &engine_;
    QObject::connect(&timer_tb, &QTimer::timeout, owner, [e] { e->timer_tbTimer(); });
    QObject::connect(&timer_cf, &QTimer::timeout, owner, [e] { e->timer_cfTimer(); });
    QObject::connect(&timer_gb, &QTimer::timeout, owner, [e] { e->timer_gbTimer(); });
    QObject::connect(&mycom, &SerialPort::ChunkReceived, owner, [e](const QByteArray& chunk) {
        e->mycomReceiveData(
            {reinterpret_cast<const std::uint8_t*>(chunk.constData()), static_cast<std::size_t>(chunk.size())});
    });
    QObject::connect(&mycom, &SerialPort::Lost, owner, [e](const QString& reason) { e->PortLost(ToCp1252(reason)); });
}

bool HostBase::OpenComm(const std::string& name, std::string& reason)
{
    QString why;
    if (mycom.Open(FromCp1252(name), why))
        return true;
    reason = ToCp1252(why);
    return false;
}

void HostBase::CloseComm()
{
    mycom.Close();
}

void HostBase::WriteComm(std::span<const std::uint8_t> bytes)
{
    mycom.Write(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

QTimer& HostBase::TimerFor(Timer timer)
{
    switch (timer) {
    case Timer::Beacon:
        return timer_tb;
    case Timer::Resend:
        return timer_cf;
    case Timer::CloseAfterSuccess:
        break;
    }
    return timer_gb;
}

// QTimer::start() restarts a running timer; a running beacon keeps its rhythm.
void HostBase::StartTimer(Timer timer)
{
    QTimer& t = TimerFor(timer);
    if (!t.isActive())
        t.start();
}

void HostBase::StopTimer(Timer timer)
{
    TimerFor(timer).stop();
}

void HostBase::ProcessPendingEvents()
{
    QCoreApplication::processEvents();
}
