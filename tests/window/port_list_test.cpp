// The port box's list and tooltip, on both systems: the tooltip names the
// device that a transfer opens for the same text.
#include "port_list.h"

#include "windows1252.h"

#include <gtest/gtest.h>

using namespace kv73;

namespace {

// Leaves the descriptions out, so one comparison covers both the items and their order; the tests
// check descriptions by index.
std::vector<std::u16string> Names(const std::vector<PortItem>& list)
{
    std::vector<std::u16string> names;
    for (const PortItem& item : list)
        names.push_back(item.name);
    return names;
}

TEST(PortList, OwnItemsFirstThenEachFoundPortOnce)
{
    // On Posix com3 opens /dev/ttyS2, so that port adds no item of its own. The repeated
    // /dev/ttyUSB0 and the blank name are dropped too, which leaves the five own items and two
    // found ones.
    const std::vector<PortItem> found = {
        {u"/dev/ttyUSB0", u"FT232R USB UART"},
        {u"/dev/ttyS2", u"16550A"}, // "com3"
        {u"/dev/ttyACM0", u""},
        {u"/dev/ttyUSB0", u"again"},
        {u"  ", u"no name"},
    };
    const std::vector<PortItem> list = PortList(found, PortSystem::Posix);
    EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"com1", u"com2", u"com3", u"com4", u"com5", u"/dev/ttyUSB0",
                                                        u"/dev/ttyACM0"}));
    // A found port that matches an own item gives it its description. For a port found twice the
    // first description stays, not "again".
    EXPECT_EQ(list[2].description, u"16550A");
    EXPECT_EQ(list[5].description, u"FT232R USB UART");

    // Windows names match without regard to case: COM3 falls on com3, and com7 repeats COM7, whose
    // spelling came first and is kept.
    const std::vector<PortItem> windows = PortList(
        {{u"COM3", u"Communications Port (COM3)"}, {u"COM7", u"USB Serial Port (COM7)"}, {u"com7", u""}},
        PortSystem::Windows);
    EXPECT_EQ(Names(windows), (std::vector<std::u16string>{u"com1", u"com2", u"com3", u"com4", u"com5", u"COM7"}));
    EXPECT_EQ(windows[2].description, u"Communications Port (COM3)");
}

TEST(PortTip, NamesTheDeviceTheOpenUses)
{
    const std::vector<PortItem> posixList = PortList({{u"/dev/ttyUSB0", u"FT232R USB UART"}}, PortSystem::Posix);
    const std::vector<PortItem> windowsList = PortList({{u"COM7", u"USB Serial Port (COM7)"}}, PortSystem::Windows);
    struct Case {
        const char16_t* text;
        const char16_t* posix;
        const char16_t* windows;
    };
    // com counts from 1 and ttyS from 0, so com3 is ttyS2 and com7 is ttyS6. com0 and com01 do not
    // count as numbered ports and are taken as plain names: put under /dev/ on Posix, unchanged on
    // Windows.
    const Case cases[] = {
        {u"com3", u"/dev/ttyS2", u"\\\\.\\COM3"},
        {u" com3", u"/dev/ttyS2", u"\\\\.\\COM3"},
        {u"com3 ", u"/dev/ttyS2", u"\\\\.\\COM3"},
        {u"com01", u"/dev/com01", u"com01"},
        {u"com0", u"/dev/com0", u"com0"},
        {u"/dev/ttyUSB0", u"/dev/ttyUSB0\nFT232R USB UART", u"/dev/ttyUSB0"},
        {u"ttyUSB0", u"/dev/ttyUSB0\nFT232R USB UART", u"ttyUSB0"},
        {u"com7", u"/dev/ttyS6", u"\\\\.\\COM7\nUSB Serial Port (COM7)"},
        {u"sim-\u00e6\u00f8\u00e5", u"/dev/sim-\u00e6\u00f8\u00e5", u"sim-\u00e6\u00f8\u00e5"},
        {u"", u"", u""},
        {u" \t", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        EXPECT_EQ(PortTip(c.text, posixList, PortSystem::Posix), c.posix);
        EXPECT_EQ(PortTip(c.text, windowsList, PortSystem::Windows), c.windows);
        // The tooltip's first line is what the open takes.
        const std::u16string tip = PortTip(c.text, windowsList, PortSystem::Windows);
        // Without a line break find() gives npos and substr() returns the whole tip, so one-line
        // and empty tips are compared as well.
        EXPECT_EQ(Utf16ToUtf8(tip.substr(0, tip.find(u'\n'))), PortDevice(Utf16ToUtf8(c.text), PortSystem::Windows));
    }
}

} // namespace
