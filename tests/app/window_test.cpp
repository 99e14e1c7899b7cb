// The window as it opens: every control with its start text and limit, the
// lamps, the panels, the timers, the layout and the focus.
#include "fake_form.h"
#include "memory_map.h"
#include "window_fixture.h"
#include "window_layout.h"

#include <QGroupBox>
#include <QPushButton>
#include <QSerialPortInfo>

#include <string>

using namespace kv73;

namespace {

using WindowTest = WindowFixture<>;

// The limit of each edit by the kind of its field.
int MaxLength(const MapField& field)
{
    // The expected limit is worked out from the field description: a Byte field takes 2
    // characters, or 3 when its upper bound is IntervalBound, and any other kind takes its
    // declared width.
    return field.kind == FieldKind::Byte ? (field.upperBound == IntervalBound ? 3 : 2) : field.width;
}

TEST_F(WindowTest, EveryEditStartsWithItsTextAndLimit)
{
    // The expected start texts come from the fake form, so the real window and the fake that
    // stands for a fresh one are held to the same contents.
    const FakeForm fresh = FakeForm::FreshWindow();
    for (const MapField& field : MemoryMap) {
        const std::string name(field.control);
        SCOPED_TRACE(name);
        const TEdit* edit = Edit(name.c_str());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), fresh.Text(name));
        // Typing over the whole text may enter up to the limit.
        const auto all = static_cast<std::size_t>(edit->text().size());
        const auto limit = static_cast<std::size_t>(MaxLength(field));
        // Both sides of the limit are tried, which pins it exactly. With a limit of 2, typing 2
        // characters over the whole text fits and 3 do not, however long the start text is.
        EXPECT_TRUE(window_->Model().TypingFits(name, limit, all));
        EXPECT_FALSE(window_->Model().TypingFits(name, limit + 1, all));
    }
    // The loop only compares the window with the fake form, so a text wrong in both would pass
    // there. This checks one long text by its own length.
    EXPECT_EQ(fresh.Text("edt_wdt1").size(), 63u);
}

TEST_F(WindowTest, PortBoxIsEditableWithFiveItemsAndCom3Selected)
{
    const QComboBox* box = PortBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEditable());
    // A lower bound, not an exact count, because found ports may follow the five fixed items. It
    // is an assertion so that the loop below reads existing items.
    ASSERT_GE(box->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(box->itemText(i), QStringLiteral("com%1").arg(i + 1));
    // The index counts from zero, so 2 is the third item, com3.
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("com3"));
}

TEST_F(WindowTest, OpeningThePortListAddsTheFoundPortsAndKeepsTheTypedName)
{
    QComboBox* box = PortBox();
    // Sets only the edit field. The name is not one of the fixed items, so the checks below can
    // tell whether refilling the list replaced what was typed.
    box->setEditText(QStringLiteral("/dev/pts/9"));
    // Each found port once, after the five, unless one of them opens it.
    const QStringList own = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", "/dev/ttyS4"};
    // The expected tail of the list, in the order the system reports the ports. It stays empty on
    // a machine without serial ports, and the test then expects just the five fixed items.
    QStringList found;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        if (!found.contains(port.systemLocation()) && !own.contains(port.systemLocation()))
            found << port.systemLocation();

    // The second opening shows that found ports are not appended again. With one found port the
    // list must have 6 items both times, not 7 after the second.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        box->showPopup();
        box->hidePopup();
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items.mid(0, 5), QStringList({"com1", "com2", "com3", "com4", "com5"}));
        EXPECT_EQ(items.mid(5), found);
        EXPECT_EQ(box->currentText(), QStringLiteral("/dev/pts/9"));
    }
}

TEST_F(WindowTest, LampsAreRedAndNothingRunsAtStart)
{
    for (const char* name : {"s_com", "s_status"}) {
        SCOPED_TRACE(name);
        const LampShape* lamp = Lamp(name);
        ASSERT_NE(lamp, nullptr);
        EXPECT_EQ(lamp->Colour(), LampColour::Red);
        // The lamp's state and the colour it is painted with are checked separately, since one
        // could change without the other.
        EXPECT_EQ(lamp->BrushColour(), QColor(255, 0, 0));
        EXPECT_EQ(lamp->size(), QSize(15, 15));
    }
    EXPECT_EQ(Find<LampShape>("s_com")->pos(), QPoint(149, 6));
    EXPECT_EQ(Find<LampShape>("s_status")->pos(), QPoint(270, 7));
    EXPECT_TRUE(MessagePanel()->text().isEmpty());

    // Intervals are in milliseconds. They are already set while the timers stand still, so
    // starting one later needs no interval of its own.
    const std::pair<const char*, int> timers[] = {{"timer_tb", 200}, {"timer_cf", 2000}, {"timer_gb", 20}};
    for (const auto& [name, interval] : timers) {
        SCOPED_TRACE(name);
        const QTimer* timer = Timer(name);
        ASSERT_NE(timer, nullptr);
        EXPECT_FALSE(timer->isActive());
        EXPECT_EQ(timer->interval(), interval);
    }
    EXPECT_FALSE(Find<SerialPort>("mycom")->IsOpen());
}

TEST_F(WindowTest, StatusBarHasSixPanelsToTheRightEdge)
{
    const auto* bar = Find<TMYStatusBar>("MYSbar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, 647, 900, 25));
    struct Panel {
        const char* text;
        int left, width;
    };
    // Each left edge is the sum of the widths before it: 140 + 25 = 165, + 98 = 263, + 25 = 288, +
    // 85 = 373. The last panel takes what remains of the bar's 900, which is 527.
    const Panel panels[] = {
        {"Serial port status", 0, 140}, {"", 140, 25},        {"Kommunikasjon", 165, 98}, {"", 263, 25},
        {"Informasjon", 288, 85},       {"", 373, 900 - 373},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto* panel = bar->findChild<QLabel*>(QStringLiteral("MYSbar_panel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->text(), QLatin1String(panels[i].text));
        EXPECT_EQ(panel->geometry(), QRect(panels[i].left, 0, panels[i].width, 25));
    }
    // Messages belong in the last, widest panel. Other tests read it through the fixture's
    // MessagePanel(), so they rely on this being the right one.
    EXPECT_EQ(bar->MessagePanel()->objectName(), QStringLiteral("MYSbar_panel5"));
}

TEST_F(WindowTest, WindowIsFixedCentredAndWithoutMaximiseButton)
{
    EXPECT_EQ(window_->objectName(), QStringLiteral("frm_mset"));
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("PC Program For Kelmor Omsorgsvarsel KV73 Ver1.0"));
    EXPECT_EQ(window_->size(), QSize(900, 672));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
    EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    const QRect screen = window_->screen()->availableGeometry();
    // The Manhattan length adds the horizontal and vertical offsets, so a centre 5 pixels across
    // and 3 down still passes, while 5 and 4 does not. The slack leaves room for rounding and for
    // the window frame.
    EXPECT_LE((window_->frameGeometry().center() - screen.center()).manhattanLength(), 8);
    EXPECT_EQ(window_->palette().color(QPalette::Window), window_->palette().color(QPalette::Button));
    EXPECT_EQ(window_->font().pixelSize(), 11);
    EXPECT_EQ(window_->font().family(), QStringLiteral("Liberation Sans Narrow"));
}

TEST_F(WindowTest, AreasStandWhereTheLayoutPutsThem)
{
    struct Area {
        const char* name;
        QRect geometry;
    };
    const Area areas[] = {
        {"Panel1", {0, 0, 897, 25}},         {"Panel2", {0, 26, 897, 23}},       {"btn_down", {48, 56, 193, 33}},
        {"btn_load", {276, 56, 197, 33}},    {"btn_save", {504, 56, 161, 33}},   {"btn_read", {504, 104, 161, 33}},
        {"btn_stop", {676, 64, 77, 65}},     {"GroupBox1", {767, 72, 130, 41}},  {"GroupBox6", {16, 96, 473, 201}},
        {"GroupBox2", {496, 144, 401, 153}}, {"GroupBox7", {11, 344, 886, 81}},  {"GroupBox8", {8, 431, 889, 42}},
        {"GroupBox9", {9, 479, 888, 42}},    {"GroupBox10", {10, 528, 887, 65}}, {"GroupBox11", {8, 598, 889, 44}},
    };
    for (const Area& area : areas) {
        SCOPED_TRACE(area.name);
        const QWidget* widget = Find(area.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), area.geometry);
        // Geometry is relative to the window here. The areas furthest right end at 897 of 900, and
        // the lowest ends at 598 + 44 = 642, just above the status bar at 647.
        EXPECT_TRUE(window_->rect().contains(widget->geometry()));
    }
    // These labels are checked by position alone; their full rectangles are compared with the
    // layout description in EveryControlIsBuiltAsTheLayoutDescribesIt.
    const std::pair<const char*, QPoint> hints[] = {
        {"Label29", {24, 296}}, {"Label52", {56, 312}}, {"Label53", {24, 328}}};
    for (const auto& [name, position] : hints)
        EXPECT_EQ(Find(name)->pos(), position) << name;
}

// What the control shows as its text, as the layout gives it.
QString ShownText(const QWidget& control)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->text();
    if (const auto* button = qobject_cast<const QPushButton*>(&control))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(&control))
        return group->title();
    if (const auto* edit = qobject_cast<const QLineEdit*>(&control))
        return edit->text();
    // The port box's text is its first five items joined by line breaks, so com1 to com5 give one
    // string of five lines. Found ports come after them and are left out, which keeps the result
    // the same on every machine.
    if (const auto* box = qobject_cast<const QComboBox*>(&control)) {
        QStringList items;
        for (int i = 0; i < 5; ++i)
            items << box->itemText(i);
        return items.join(u'\n');
    }
    // A control of another class gives a null string, which Qt compares as equal to an empty one,
    // so it matches a row without text.
    return {};
}

// The window is built from the one description of its layout: every control
// of it stands in its parent, at its rectangle, with its text and limit.
TEST_F(WindowTest, EveryControlIsBuiltAsTheLayoutDescribesIt)
{
    for (const ControlLayout& row : WindowControls) {
        const std::string name(row.name);
        SCOPED_TRACE(name);
        const QWidget* control = Find(name.c_str());
        ASSERT_NE(control, nullptr);
        const QString parent = control->parentWidget()->objectName();
        // A row with an empty parent stands directly in the window, so the window's own name is
        // expected. Rectangles are relative to that parent.
        EXPECT_EQ(parent.toStdString(), row.parent.empty() ? std::string(MainWindow.name) : std::string(row.parent));
        EXPECT_EQ(control->geometry(), QRect(row.rect.x, row.rect.y, row.rect.width, row.rect.height));
        // The size is passed along with the pointer, so the conversion does not depend on a
        // terminating null. The text is decoded as UTF-8.
        EXPECT_EQ(ShownText(*control), QString::fromUtf8(row.text.data(), static_cast<qsizetype>(row.text.size())));
        // isHidden() tells whether the control itself was hidden, whereas isVisible() would also
        // depend on its parents being shown.
        EXPECT_EQ(control->isHidden(), !row.visible);
    }
    EXPECT_EQ(window_->windowTitle().toStdString(), MainWindow.caption);
    EXPECT_EQ(window_->size(), QSize(MainWindow.clientWidth, MainWindow.clientHeight));
}

TEST_F(WindowTest, CaptionsAndTitlesReadAsDesigned)
{
    // Trailing spaces are part of some captions and are compared too, so trimming "Lagre profil "
    // would fail here.
    const std::pair<const char*, const char*> buttons[] = {
        {"btn_down", "Lagre innstillinger"},
        {"btn_load", "Lese Innstillinger"},
        {"btn_save", "Lagre profil "},
        {"btn_read", "Laste inn profil "},
        {"btn_stop", "Stopp"},
        {"btn_openc", "Open"},
        {"btn_closec", "Close"},
    };
    for (const auto& [name, caption] : buttons)
        EXPECT_EQ(Find<QPushButton>(name)->text(), QLatin1String(caption)) << name;
    EXPECT_TRUE(Find("btn_openc")->isHidden());
    EXPECT_TRUE(Find("btn_closec")->isHidden());
    EXPECT_EQ(Find("btn_openc")->parentWidget()->objectName(), QStringLiteral("GroupBox1"));

    const std::pair<const char*, const char*> groups[] = {
        {"GroupBox1", "Com Innstilling"},
        {"GroupBox6", "Telefonnummer innstillinger"},
        {"GroupBox2", "Grunn innstillinger"},
        {"GroupBox8", "24 timers soner for SMS varsling. Overvaking av ulike tekniske alarmer."},
        {"GroupBox11", "Stor SOS knapp og selvtest rapport. "},
    };
    for (const auto& [name, title] : groups)
        EXPECT_EQ(Find<QGroupBox>(name)->title(), QLatin1String(title)) << name;

    const auto* line = Find<QLabel>("Panel2");
    EXPECT_EQ(line->text(), QStringLiteral("Etter noen sekunder,  trykk \"on\" knappen bak enheten.    Hvis "
                                           "programmeringen er vellykket skal \"Download success\" komme opp.  "));
    EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(line->alignment().testFlag(Qt::AlignHCenter));
}

TEST_F(WindowTest, FocusStartsOnThePortBoxAndTabFollowsTheDesignedOrder)
{
    QComboBox* box = PortBox();
    // Focus may arrive only after further events are handled, so the test waits for it instead of
    // reading it once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));

    std::vector<std::string> order = {"cbox_com",  "btn_down",  "btn_save", "btn_read", "btn_load",
                                      "btn_stop",  "edt_own",   "edt_key1", "edt_key2", "edt_key3",
                                      "edt_gsms1", "edt_gsms2", "edt_gsms3"};
    for (int i = 1; i <= 5; ++i)
        order.push_back("edt_call" + std::to_string(i));
    for (int i = 1; i <= 4; ++i)
        order.push_back("edt_wdt" + std::to_string(i));
    for (const char* name : {"edt_h1", "edt_h2", "edt_h3", "edt_m1", "edt_m3", "edt_m2", "edt_d1", "edt_d2", "edt_d3",
                             "edt_r1", "edt_r2", "edt_mm"})
        order.push_back(name);
    // The prefix loop is the inner one, so Tab goes through one numbered group before the next:
    // edt_gkh1, edt_gkf1, edt_gjh1, edt_gjf1, then edt_gkh2.
    for (int i = 1; i <= 4; ++i)
        for (const char* prefix : {"edt_gkh", "edt_gkf", "edt_gjh", "edt_gjf"})
            order.push_back(prefix + std::to_string(i));
    for (int i = 1; i <= 4; ++i)
        for (const char* prefix : {"edt_dsh", "edt_dsf"})
            order.push_back(prefix + std::to_string(i));
    order.push_back("edt_xjsj");
    order.push_back("cbox_com"); // and round again

    // Starts at 1 because entry 0 already has the focus. The port box, 5 buttons and 53 edits make
    // 59 stops, and the 59th Tab must return to the port box.
    for (std::size_t i = 1; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        // The key goes to whatever has the focus now, so each step builds on the one before. The
        // assertion below therefore ends the test at the first wrong stop.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* expected = Find(order[i].c_str());
        ASSERT_TRUE(QTest::qWaitFor([&] { return expected->hasFocus(); }, 1000));
    }
}

TEST_F(WindowTest, SkinIsAppliedFromTheCompiledInResource)
{
    // The style sheet belongs to the application, not to this window, so it applies to later
    // windows as well.
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QPushButton")));
    // The skin leaves the lamps' colours and the instruction lines' red alone.
    EXPECT_EQ(Find<LampShape>("s_com")->grab().toImage().pixelColor(7, 7), QColor(255, 0, 0));
    EXPECT_EQ(Find<QLabel>("Panel1")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

} // namespace
