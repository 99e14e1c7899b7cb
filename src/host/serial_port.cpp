#include "serial_port.h"

#include "port_device.h"

#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#endif

namespace {

#ifdef Q_OS_UNIX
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
#endif

QString NoSuchPort(const QString& path)
{
    return QStringLiteral("There is no serial port %1; check the port name and that the cable is "
                          "plugged in.")
        .arg(path);
}

// The name by which the device at `path` is opened: the path itself or, when
// a lock file named after it would be too long, the device it leads to (the
// pseudo-terminal behind a link), so that the port opens and is still locked.
QString OpenedName(const QString& path)
{
#ifdef Q_OS_UNIX
    if (LockNameTooLong(path)) {
        const QString device = QFileInfo(path).canonicalFilePath();
        if (!device.isEmpty())
            return device;
    }
#endif
    return path;
}

// QSerialPort takes its lock file before it opens the device and reports a
// failure there as a permission error, so what the system says of the name
// comes first. Empty when the name is not the reason.
QString NameReason(const QString& path, const QString& opened)
{
#ifdef Q_OS_UNIX
    switch (NameError(path)) {
    case ENAMETOOLONG:
        return QStringLiteral("The port name %1 is too long for the system: a path may have at most "
                              "%2 characters, and each name in it at most %3; check the port name.")
            .arg(path)
            .arg(PATH_MAX - 1)
            .arg(NAME_MAX);
    case ENOENT:
        return NoSuchPort(path);
    default:
        break;
    }
    if (LockNameTooLong(opened))
        return QStringLiteral("The port name %1 is too long for the lock file that keeps other "
                              "programs off the port; open it by a shorter name.")
            .arg(path);
#else
    Q_UNUSED(path);
    Q_UNUSED(opened);
#endif
    return {};
}

// QSerialPort reports "permission denied" and "held by another program" with
// the same code; only the device's access rights tell them apart.
bool AccessDenied(const QString& path)
{
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

QString OpenFailureReason(const QSerialPort& port, const QString& path, const QString& opened)
{
    if (const QString reason = NameReason(path, opened); !reason.isEmpty())
        return reason;
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return NoSuchPort(path);
    case QSerialPort::PermissionError:
        if (AccessDenied(path))
            return QStringLiteral("Permission to use %1 is denied; add your user to the dialout "
                                  "group (sudo usermod -aG dialout $USER), then log out and in "
                                  "again.")
                .arg(path);
        return QStringLiteral("%1 is in use by another program; close that program and try "
                              "again.")
            .arg(path);
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("%1 is not a serial port; choose the port the unit is cabled "
                              "to.")
            .arg(path);
    default:
        return QStringLiteral("%1 cannot be opened (%2); check the port name.").arg(path, port.errorString());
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

bool SerialPort::Open(const QString& name, QString& reason)
{
    Close();
    const QString path = QString::fromStdString(kv73::PortDevice(name.toStdString()));
    if (path.isEmpty()) {
        reason = QStringLiteral("No port is named; type or choose the port the unit is cabled to.");
        return false;
    }
    // On Unix QSerialPort takes a lock file and sets TIOCEXCL: exclusive use.
    const QString opened = OpenedName(path);
    port_.setPortName(opened);
    if (!port_.open(QIODevice::ReadWrite)) {
        reason = OpenFailureReason(port_, path, opened);
        return false;
    }
    // A pseudo-terminal refuses both; the line works all the same.
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    port_.clear(QSerialPort::AllDirections);
    ++opens_;
    reason.clear();
    return true;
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
