/*
 * Runs a table of typed port names through PortDevice for both systems. Blanks and control
 * characters at the ends go first. Then "com" in any letter case with a plain number from 1
 * becomes a serial device; another name stays as it is on Windows and gets /dev/ in front on
 * POSIX, unless it starts with a slash. A name with nothing left stays empty.
 */
#include "port_device.h"

#include <gtest/gtest.h>

using namespace kv73;

namespace {

// One typed name and its device on each system. POSIX counts from 0, so com3 is ttyS2 there and
// COM3 on Windows.
struct NameCase {
    const char* typed;
    const char* posix;
    const char* windows;
};

// UTF-8 throughout; "\xc2\xa0" is a no-break space, which is no blank.
constexpr NameCase Cases[] = {
    {"com3", "/dev/ttyS2", "\\\\.\\COM3"},
    {"COM1", "/dev/ttyS0", "\\\\.\\COM1"},
    {"cOm10", "/dev/ttyS9", "\\\\.\\COM10"},
    {" com3", "/dev/ttyS2", "\\\\.\\COM3"},
    {"com3 ", "/dev/ttyS2", "\\\\.\\COM3"},
    {"\t\x7f"
     "com5\r\n\x01",
     "/dev/ttyS4", "\\\\.\\COM5"},
    {"COM255", "/dev/ttyS254", "\\\\.\\COM255"},
    {"\xc2\xa0"
     "com2",
     "/dev/\xc2\xa0"
     "com2",
     "\xc2\xa0"
     "com2"},
    {"/dev/pts/7", "/dev/pts/7", "/dev/pts/7"},
    {"  /dev/serial/by-id/usb-Adapter_1-if00-port0\n", "/dev/serial/by-id/usb-Adapter_1-if00-port0",
     "/dev/serial/by-id/usb-Adapter_1-if00-port0"},
    {"/dev/ttyS2 x", "/dev/ttyS2 x", "/dev/ttyS2 x"},
    {"ttyUSB0", "/dev/ttyUSB0", "ttyUSB0"},
    {"pts/3", "/dev/pts/3", "pts/3"},
    {"sim-\xc3\xa6\xc3\xb8\xc3\xa5", "/dev/sim-\xc3\xa6\xc3\xb8\xc3\xa5", "sim-\xc3\xa6\xc3\xb8\xc3\xa5"},
    {"\\\\.\\COM3", "/dev/\\\\.\\COM3", "\\\\.\\COM3"},
    {"\\\\.\\CNCA0", "/dev/\\\\.\\CNCA0", "\\\\.\\CNCA0"},
    // Not "com" and a number from 1: names like any other.
    {"com0", "/dev/com0", "com0"},
    {"com01", "/dev/com01", "com01"},
    {"com", "/dev/com", "com"},
    {"com3a", "/dev/com3a", "com3a"},
    {"com 3", "/dev/com 3", "com 3"},
    {"com+3", "/dev/com+3", "com+3"},
    {"com-1", "/dev/com-1", "com-1"},
    {"com\xd9\xa3", "/dev/com\xd9\xa3", "com\xd9\xa3"},
    {"com99999999999999999999", "/dev/com99999999999999999999", "com99999999999999999999"},
    {"xcom3", "/dev/xcom3", "xcom3"},
    {"", "", ""},
    {" \t\r\n\x7f", "", ""},
};

TEST(PortDevice, MapsTypedNamesToTheDeviceEachSystemOpens)
{
    for (const NameCase& c : Cases) {
        SCOPED_TRACE(c.typed);
        // The system is passed in, so both columns are checked whatever platform the test runs on.
        EXPECT_EQ(PortDevice(c.typed, PortSystem::Posix), c.posix);
        EXPECT_EQ(PortDevice(c.typed, PortSystem::Windows), c.windows);
    }
}

} // namespace
