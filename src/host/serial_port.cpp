#include "serial_port.h"

#include "port_device.h"

#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

using kv73::Failure;
using kv73::FailureCode;

// The name of the file by which QSerialPort locks the device at `path`:
// "LCK.." and the path without "/dev/", each "/" turned into "_".
QByteArray LockFileName(const QString& path)
{
    QString port = path.startsWith(u"/dev/") ? path.mid(5) : path;
    return "LCK.." + QFile::encodeName(port.replace(u'/', u'_'));
}

bool LockNameTooLong(const QString& path)
{
    return LockFileName(path).size() > NAME_MAX;
}

// What the system says of the name alone: 0 when it finds a file there,
// else the error number.
int NameError(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? 0 : errno;
}

// The name by which the device at `path` is opened: the device a link leads
// to, else the path. QSerialPort names its lock file after the name it
// opens, so links would each lock on their own, and two of them ("a_b" and
// "a/b" in one folder) would share a lock name; the device's own name locks
// each device once, and is short where a link's path may be too long.
QString OpenedName(const QString& path)
{
    const QString device = QFileInfo(path).canonicalFilePath();
    return device.isEmpty() ? path : device;
}

Failure PortFailure(FailureCode code, const QString& path, const QString& words = {})
{
    return {code, words.toStdString(), path.toStdString()};
}

// QSerialPort takes its lock file before it opens the device and reports a
// failure there as a permission error, so what the system says of the name
// comes first. Empty when the name is not the reason.
std::optional<Failure> NameFailure(const QString& path, const QString& opened)
{
    switch (NameError(path)) {
    case ENAMETOOLONG:
        return PortFailure(FailureCode::PortNameTooLong, path,
                           QStringLiteral("a path may have at most %1 characters, and each name in it at most %2")
                               .arg(PATH_MAX - 1)
                               .arg(NAME_MAX));
    case ENOENT:
        return PortFailure(FailureCode::NoSuchPort, path);
    default:
        break;
    }
    if (LockNameTooLong(opened))
        return PortFailure(FailureCode::LockNameTooLong, path);
    return std::nullopt;
}

// QSerialPort reports "permission denied" and "held by another program" with
// the same code; only the device's access rights tell them apart.
bool AccessDenied(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0;
}

Failure OpenFailure(const QSerialPort& port, const QString& path, const QString& opened)
{
    if (std::optional<Failure> failure = NameFailure(path, opened))
        return *failure;
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return PortFailure(FailureCode::NoSuchPort, path);
    case QSerialPort::PermissionError:
        return PortFailure(AccessDenied(path) ? FailureCode::PortDenied : FailureCode::PortInUse, path);
    case QSerialPort::UnsupportedOperationError:
        return PortFailure(FailureCode::NotAPort, path);
    default:
        return PortFailure(FailureCode::PortFailed, path, port.errorString());
    }
}

bool EndsTheSession(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ReadError || error == QSerialPort::WriteError || error == QSerialPort::ResourceError;
}

} // namespace

SerialPort::SerialPort(QObject* parent)
    : QObject(parent)
    , port_(this)
{
    port_.setBaudRate(QSerialPort::Baud38400);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    connect(&port_, &QSerialPort::readyRead, this, &SerialPort::TakeIncoming);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialPort::OnError);
}

std::optional<kv73::Failure> SerialPort::Open(const QString& name)
{
    Close();
    const QString path = QString::fromStdString(kv73::PortDevice(name.toStdString()));
    if (path.isEmpty())
        return Failure{FailureCode::NoPortNamed, {}, {}};
    // QSerialPort takes a lock file and sets TIOCEXCL: exclusive use.
    const QString opened = OpenedName(path);
    port_.setPortName(opened);
    if (!port_.open(QIODevice::ReadWrite))
        return OpenFailure(port_, path, opened);
    // A pseudo-terminal refuses both; the line works all the same.
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    port_.clear(QSerialPort::AllDirections);
    ++opens_;
    return std::nullopt;
}

void SerialPort::Close()
{
    incoming_.clear();
    // On a lost device clear() fails too, and its error lands in OnError.
    if (!port_.isOpen() || closing_)
        return;
    const QScopedValueRollback guard(closing_, true);
    // Unwritten bytes would otherwise stay in QSerialPort for a later open,
    // and a real port's close would wait for the driver to send its buffer.
    port_.clear(QSerialPort::AllDirections);
    port_.close();
}

// QSerialPort writes a queued request only when the event loop next polls
// the port, after the repaints that the reply just asked for; flush() hands
// the bytes to the system now, without waiting for the line.
void SerialPort::Write(const QByteArray& bytes)
{
    if (!port_.isOpen())
        return;
    port_.write(bytes);
    port_.flush();
}

bool SerialPort::IsOpen() const
{
    return port_.isOpen();
}

// Delivery is posted rather than done here: QSerialPort does not emit
// readyRead again while a readyRead slot runs, so a chunk slot that runs the
// event loop from in here would leave later bytes unannounced.
void SerialPort::TakeIncoming()
{
    incoming_ += port_.readAll();
    if (incoming_.isEmpty() || deliveryPosted_)
        return;
    deliveryPosted_ = true;
    QMetaObject::invokeMethod(this, &SerialPort::DeliverIncoming, Qt::QueuedConnection);
}

// Each chunk leaves the queue before it is emitted, so a nested call (from a
// slot that runs the event loop) carries on with the bytes that follow.
void SerialPort::DeliverIncoming()
{
    deliveryPosted_ = false;
    while (!incoming_.isEmpty()) {
        const QByteArray chunk = incoming_.first(qMin(incoming_.size(), MaxChunkSize));
        incoming_.remove(0, chunk.size());
        emit ChunkReceived(chunk);
    }
}

// A lost device keeps raising read errors many thousand times a second while
// QSerialPort stays open; closing at the first one ends that.
void SerialPort::OnError(QSerialPort::SerialPortError error)
{
    if (!EndsTheSession(error) || !port_.isOpen() || closing_)
        return;
    const QString reason = port_.errorString();
    Close();
    QMetaObject::invokeMethod(
        this,
        [this, reason, session = opens_] {
            if (session == opens_ && !port_.isOpen())
                emit Lost(reason);
        },
        Qt::QueuedConnection);
}
