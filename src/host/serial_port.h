// The serial link to the unit: 38400 baud, 8 data bits, no parity, one stop
// bit, no flow control, opened for exclusive use; every byte passes unchanged.
//
// Everything runs on the thread that owns the object. A read, write or
// resource error while the port is open (an adapter pulled out, the far end
// of a pseudo-terminal closed) closes the port at once and is told by Lost.
//
// The contract of the Windows port too (WinSerialPort): Open names the
// failure; Close never fails; Write queues; a failure of the open port
// closes it and is told with the system's words.
#pragma once

#include "failure.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <optional>

class SerialPort : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MaxChunkSize = 256;

    explicit SerialPort(QObject* parent = nullptr);

    // `name` as typed in the port box (see kv73::PortDevice). Closes first if
    // open. Asserts DTR and RTS where the device allows it (a pseudo-terminal
    // refuses; that does not fail the open) and discards pending input and
    // output. A link is opened, and locked, by the device it leads to. A
    // failure names the device path that `name` stands for.
    std::optional<kv73::Failure> Open(const QString& name);
    // Never fails. Drops output not yet written and input not yet delivered.
    void Close();
    // Queues a copy and returns at once; dropped when the port is closed.
    void Write(const QByteArray& bytes);
    bool IsOpen() const;

signals:
    // 1 to MaxChunkSize bytes, in arrival order, as soon as they are read.
    // A slot that runs the event loop may receive the next chunk before it
    // returns; that chunk always holds later bytes.
    void ChunkReceived(const QByteArray& chunk);
    // The open port failed and is closed now; `reason` in the system's words.
    // Posted, so it never runs inside a call to this object, and dropped when
    // the port was opened again meanwhile.
    void Lost(const QString& reason);

private:
    void TakeIncoming();
    void DeliverIncoming();
    void OnError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    QByteArray incoming_;
    bool deliveryPosted_ = false;
    bool closing_ = false;
    unsigned opens_ = 0; // counts opens, so that a posted Lost knows its session
};
