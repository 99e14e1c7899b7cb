/*
 * Checks how PortDevicePath turns a typed port name into a device path. Each table row pairs a
 * typed text with the expected path, and a single loop runs them all. Rows are independent, so a
 * new rule needs only a new row.
 */
#include "port_name.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char16_t* typed;
    const char16_t* device;
};

#ifdef Q_OS_WIN
constexpr NameCase kCases[] = {
    {u"com3", u"com3"},
    {u" COM12\t", u"COM12"},
    {u"\\\\.\\COM3", u"\\\\.\\COM3"},
    {u" \r\n", u""},
};
#else
// "com" and a number from 1 gives ttyS with one less: cOm10 becomes ttyS9. Blanks and control
// characters are trimmed at the ends only. The literal is split after \x7f because the "c" of com5
// is a hex digit and would join the escape.
constexpr NameCase KCases[] = {
    {u"com3", u"/dev/ttyS2"},
    {u"COM1", u"/dev/ttyS0"},
    {u"cOm10", u"/dev/ttyS9"},
    {u" com3 ", u"/dev/ttyS2"},
    {u"\t\x7f"
     u"com5\r\n\x01",
     u"/dev/ttyS4"},
    {u"\u00a0com2\u00a0", u"/dev/\u00a0com2\u00a0"}, // a no-break space is no blank
    {u"/dev/pts/7", u"/dev/pts/7"},
    {u"  /dev/serial/by-id/usb-Adapter_1-if00-port0\n", u"/dev/serial/by-id/usb-Adapter_1-if00-port0"},
    {u"/dev/ttyS2 x", u"/dev/ttyS2 x"},
    {u"ttyUSB0", u"/dev/ttyUSB0"},
    {u"pts/3", u"/dev/pts/3"},
    // Not "com" and a number from 1: bare names like any other.
    {u"com0", u"/dev/com0"},
    {u"com03", u"/dev/com03"},
    {u"com", u"/dev/com"},
    {u"com3a", u"/dev/com3a"},
    {u"com 3", u"/dev/com 3"},
    {u"com+3", u"/dev/com+3"},
    {u"com-1", u"/dev/com-1"},
    {u"com\u0663", u"/dev/com\u0663"},
    {u"com99999999999999999999", u"/dev/com99999999999999999999"},
    {u"xcom3", u"/dev/xcom3"},
    {u"", u""},
    {u" \t\r\n\x7f", u""},
};
#endif

TEST(PortDevicePath, MapsTypedNamesToDevices)
{
    for (const NameCase& c : KCases) {
        const QString typed = QString::fromUtf16(c.typed);
        // Names the row in a failure, as the loop goes on after a mismatch.
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(PortDevicePath(typed).toStdString(), QString::fromUtf16(c.device).toStdString());
    }
}

} // namespace
