// The port against a real pseudo-terminal: the test plays the far end on the
// master side, with raw line settings so that every byte passes unchanged.
#include "pseudo_terminal.h"
#include "serial_port.h"

#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <vector>

using namespace kv73;

namespace {

constexpr int KWaitMs = 3000;

// The sentence of a failed open; empty when it opened.
std::string Text(const std::optional<Failure>& failure)
{
    return failure ? FailureText(*failure) : std::string();
}

// No period of 256, so that chunks swapped or repeated would show.
QByteArray RandomBytes(qsizetype size, unsigned seed)
{
    std::minstd_rand generator(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() >> 8);
    return bytes;
}

// The far end, with Qt's byte arrays; the event loop runs while it waits.
class PtyLine : public PseudoTerminal {
public:
    QString SlavePath() const { return QString::fromStdString(Path()); }

    void Send(const QByteArray& bytes)
    {
        PseudoTerminal::Send(
            {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())},
            [] { QTest::qWait(1); });
    }

    // Lets the event loop run (the port writes from it) until `size` bytes
    // have arrived or the wait is over.
    QByteArray Receive(qsizetype size)
    {
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                const Bytes bytes = TakeAvailable();
                got.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
                return got.size() >= size;
            },
            KWaitMs);
        return got;
    }
};

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(QCoreApplication::instance(), nullptr);
        ASSERT_TRUE(pty_.Ok());
        QObject::connect(&port_, &SerialPort::ChunkReceived,
                         [this](const QByteArray& chunk) { chunks_.push_back(chunk); });
    }

    void OpenPort()
    {
        const auto failure = port_.Open(pty_.SlavePath());
        ASSERT_FALSE(failure) << Text(failure);
    }

    QByteArray Received() const
    {
        QByteArray all;
        for (const QByteArray& chunk : chunks_)
            all += chunk;
        return all;
    }

    bool WaitForReceived(qsizetype size)
    {
        return QTest::qWaitFor([&] { return Received().size() >= size; }, KWaitMs);
    }

    void ExpectChunksWithinLimits() const
    {
        for (const QByteArray& chunk : chunks_) {
            EXPECT_GE(chunk.size(), 1);
            EXPECT_LE(chunk.size(), SerialPort::MaxChunkSize);
        }
    }

    PtyLine pty_;
    SerialPort port_;
    std::vector<QByteArray> chunks_;
};

TEST_F(SerialPortTest, OpensWithTheLineSettingsOfTheUnit)
{
    const auto failure = port_.Open(" " + pty_.SlavePath() + "\t\r\n");
    ASSERT_FALSE(failure) << Text(failure);
    EXPECT_TRUE(port_.IsOpen());

    // On Linux the master reports the slave's settings. A pseudo-terminal
    // forces 8 data bits and no parity whatever is asked, so those two cannot
    // be seen here.
    termios line{};
    ASSERT_EQ(::tcgetattr(pty_.Master(), &line), 0);
    EXPECT_EQ(::cfgetispeed(&line), speed_t(B38400));
    EXPECT_EQ(::cfgetospeed(&line), speed_t(B38400));
    EXPECT_EQ(line.c_cflag & (CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
}

TEST_F(SerialPortTest, EveryByteValuePassesUnchangedBothWays)
{
    OpenPort();
    QByteArray all;
    for (int value = 0; value < 256; ++value)
        all += static_cast<char>(value);

    port_.Write(all.first(100));
    port_.Write(all.sliced(100, 56));
    port_.Write(all.sliced(156));
    EXPECT_EQ(pty_.Receive(all.size()), all);

    pty_.Send(all);
    ASSERT_TRUE(WaitForReceived(all.size()));
    EXPECT_EQ(Received(), all);
    ExpectChunksWithinLimits();
}

TEST_F(SerialPortTest, BurstArrivesInOrderInChunksOfAtMost256Bytes)
{
    OpenPort();
    const QByteArray burst = RandomBytes(1000, 3);
    pty_.Send(burst);
    ASSERT_TRUE(WaitForReceived(burst.size()));
    EXPECT_EQ(Received(), burst);
    ExpectChunksWithinLimits();
}

// A slot may open a message box or let pending events run; bytes that arrive
// meanwhile must still be delivered, and after the ones already queued.
TEST_F(SerialPortTest, ChunksStayInOrderWhenASlotRunsTheEventLoop)
{
    const QByteArray first = RandomBytes(1000, 1);
    const QByteArray second = RandomBytes(700, 5);
    bool allArrivedWhileNested = false;
    bool nested = false;
    QObject::connect(&port_, &SerialPort::ChunkReceived, [&](const QByteArray&) {
        if (nested)
            return;
        nested = true;
        pty_.Send(second);
        allArrivedWhileNested = WaitForReceived(first.size() + second.size());
    });
    OpenPort();

    pty_.Send(first);
    ASSERT_TRUE(WaitForReceived(first.size() + second.size()));
    EXPECT_TRUE(allArrivedWhileNested);
    EXPECT_EQ(Received(), first + second);
    ExpectChunksWithinLimits();
}

TEST_F(SerialPortTest, OpenDiscardsInputThatWaitedBeforeIt)
{
    pty_.Send("stale");
    OpenPort();
    pty_.Send("fresh");
    ASSERT_TRUE(WaitForReceived(5));
    QTest::qWait(20);
    EXPECT_EQ(Received(), "fresh");
}

TEST_F(SerialPortTest, CloseDropsQueuedOutputAndLaterWrites)
{
    OpenPort();
    // Far more than the pseudo-terminal buffers while nobody reads.
    port_.Write(RandomBytes(512 * 1024, 2));
    QTest::qWait(20);
    port_.Close();
    EXPECT_FALSE(port_.IsOpen());
    pty_.Receive(0); // what reached the far end before the close
    port_.Write("late");

    OpenPort();
    port_.Write("Z");
    const QByteArray got = pty_.Receive(1);
    QTest::qWait(20);
    EXPECT_EQ(got + pty_.Receive(0), "Z");
}

TEST_F(SerialPortTest, OpenOnAnOpenPortClosesItFirst)
{
    OpenPort();
    OpenPort();
    port_.Write("again");
    EXPECT_EQ(pty_.Receive(5), "again");

    EXPECT_TRUE(port_.Open("/nonexistent/ttyUSB9"));
    EXPECT_FALSE(port_.IsOpen());
}

TEST_F(SerialPortTest, HeldPortIsExclusive)
{
    OpenPort();

    SerialPort other;
    const auto failure = other.Open(pty_.SlavePath());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, kv73::FailureCode::PortInUse) << Text(failure);

    // Other programs are kept out by the terminal's exclusive mode (root
    // passes it, but can read the flag).
    const int fd = ::open(pty_.SlavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        EXPECT_EQ(errno, EBUSY);
    } else {
        int exclusive = 0;
        EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
        EXPECT_NE(exclusive, 0);
        ::close(fd);
    }

    port_.Close();
    const auto again = other.Open(pty_.SlavePath());
    EXPECT_FALSE(again) << Text(again);
}

// Qt Serial Port reports a read error on every turn of the event loop once
// the far end is gone; the first one must release the device.
TEST_F(SerialPortTest, FarEndClosedDuringATransferReleasesThePort)
{
    OpenPort();
    auto* device = port_.findChild<QSerialPort*>();
    ASSERT_NE(device, nullptr);
    QSignalSpy errors(device, &QSerialPort::errorOccurred);
    QSignalSpy lost(&port_, &SerialPort::Lost);

    port_.Write(RandomBytes(64 * 1024, 4));
    pty_.Send("partial");
    ASSERT_TRUE(WaitForReceived(7));
    pty_.CloseMaster();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !port_.IsOpen(); }, KWaitMs));
    const qsizetype errorsAtRelease = errors.size();
    QTest::qWait(50);
    EXPECT_EQ(errors.size(), errorsAtRelease);
    ASSERT_EQ(lost.size(), 1) << "told once";
    EXPECT_FALSE(lost.front().front().toString().isEmpty());
    port_.Write("after");
    EXPECT_FALSE(port_.IsOpen());
}

// QSerialPort names its lock file after the port's path, so a link whose path
// is too long for a file name can only be opened through the device it leads
// to; the port must still be held against a second open.
TEST_F(SerialPortTest, PortBehindAVeryLongLinkOpensAndIsLocked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QString(250, u'p'));
    ASSERT_TRUE(QFile::link(pty_.SlavePath(), link));

    const auto failure = port_.Open(link);
    ASSERT_FALSE(failure) << Text(failure);
    port_.Write("through the link");
    EXPECT_EQ(pty_.Receive(16), "through the link");

    SerialPort other;
    const auto held = other.Open(pty_.SlavePath());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->code, kv73::FailureCode::PortInUse) << Text(held);
}

struct FailureCase {
    const char* label;
    QString name;
    const char* reasonPart;
};

TEST(SerialPortOpen, FailuresSayWhatWentWrong)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plainFile = dir.filePath("plain");
    const QString lockedFile = dir.filePath("locked");
    for (const QString& path : {plainFile, lockedFile}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(lockedFile, {});

    std::vector<FailureCase> cases = {
        {"no such device", "/nonexistent/ttyUSB9", "There is no serial port /nonexistent/ttyUSB9"},
        {"no such com port", "com200", "There is no serial port /dev/ttyS199"},
        {"character device that is no terminal", "/dev/null", "/dev/null is not a serial port"},
        {"regular file", plainFile, "is not a serial port"},
        {"directory", dir.path(), "cannot be opened"},
        {"blank name", " \t", "No port is named"},
        {"file name too long", dir.filePath(QString(300, u'n')), "too long for the system"},
        {"path too long", dir.filePath(QString(300, u'd') + "/ttyS0"), "too long for the system"},
        {"long name in a folder that does not exist", "/nonexistent/" + QString(300, u'd'),
         "There is no serial port /nonexistent/"},
    };
    if (::geteuid() != 0)
        cases.push_back({"no permission", lockedFile, "dialout group"});

    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        SerialPort port;
        const auto failure = port.Open(c.name);
        ASSERT_TRUE(failure);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_NE(Text(failure).find(c.reasonPart), std::string::npos) << Text(failure);
    }
}

} // namespace
