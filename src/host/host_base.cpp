/*
 * Connects a transfer engine to Qt in both directions. Drive routes timer ticks, received bytes
 * and the loss of the port into the engine, and the overrides carry the engine's requests back to
 * the same timers and port. Until Drive is called, those events reach no engine.
 */
#include "host_base.h"

#include <QCoreApplication>

using namespace kv73;

namespace {

void SetUpTimer(QTimer& timer, const char* name, Timer kind)
{
    timer.setObjectName(QLatin1String(name));
    timer.setInterval(TimerPeriodMs(kind));
}

} // namespace

HostBase::HostBase(QObject* owner)
    : timer_tb(owner)
    , timer_cf(owner)
    , timer_gb(owner)
    , mycom(owner)
    , owner_(owner)
{
    SetUpTimer(timer_tb, "timer_tb", Timer::Beacon);
    SetUpTimer(timer_cf, "timer_cf", Timer::Resend);
    SetUpTimer(timer_gb, "timer_gb", Timer::CloseAfterSuccess);
    mycom.setObjectName(QStringLiteral("mycom"));
}

void HostBase::Drive(TransferEngine& engine)
{
    // The lambdas keep this pointer, not a copy of the engine. With owner_ as context, the
    // connections end when the owner is destroyed. A second call to Drive would add connections
    // beside the first ones.
    TransferEngine* e = &engine;
    for (const Timer timer : {Timer::Beacon, Timer::Resend, Timer::CloseAfterSuccess})
        QObject::connect(&TimerFor(timer), &QTimer::timeout, owner_, [e, timer] { e->TimerTick(timer); });
    QObject::connect(&mycom, &SerialPort::ChunkReceived, owner_, [e](const QByteArray& chunk) {
        // The engine gets a view into the chunk, valid only during this call.
        e->mycomReceiveData(
            {reinterpret_cast<const std::uint8_t*>(chunk.constData()), static_cast<std::size_t>(chunk.size())});
    });
    QObject::connect(&mycom, &SerialPort::Lost, owner_, [e](const QString& words) {
        e->PortLost({FailureCode::PortLost, words.toStdString(), {}});
    });
}

std::optional<Failure> HostBase::OpenComm(const std::string& name)
{
    return mycom.Open(QString::fromStdString(name));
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
    // Ticks, chunks and a lost port may reach the engine from within this call, so its caller must
    // expect its state to have changed on return.
    QCoreApplication::processEvents();
}
