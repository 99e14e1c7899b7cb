// The port box as a user meets it: typing, the list of found ports with their
// descriptions, the tooltip with the device path, and its drop-down arrow.
// What the list holds and what the tooltip says is the window model's.
#include "port_box.h"
#include "tool_tip.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QTextDocument>

using namespace kv73;

namespace {

// Taken out of laid-out tooltip text before it is compared, so that break marks do not count as a
// change of wording.
constexpr QChar ZeroWidthSpace(0x200B);

// Whether `image` has, within `area`, a pixel that stands out from
// `background`: text, even dimmed, or a drawn arrow.
bool HasInk(const QImage& image, QRect area, QColor background = Qt::white)
{
    // Clipping keeps pixel() inside the image. An area wholly outside becomes empty, the loops do
    // not run, and the answer is false.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAbs(qGray(image.pixel(x, y)) - qGray(background.rgb())) > 60)
                return true;
    return false;
}

// Gives each test the port box and a fixed set of found ports, so the results do not depend on the
// machine's own devices.
class PortBoxTest : public WindowFixture<> {
protected:
    void SetUp() override
    {
        // The base class goes first, because Find and window_ below need the window it makes.
        WindowFixture::SetUp();
        box_ = Find<TPortBox>("cbox_com");
        ASSERT_NE(box_, nullptr);
        window_->SetPortLister([] {
            return std::vector<PortItem>{
                {u"/dev/ttyS0", u""}, {u"/dev/ttyUSB7", u"FT232R USB UART"}, {u"/dev/ttyACM3", u""}};
        });
    }

    TPortBox* box_ = nullptr;
};

TEST_F(PortBoxTest, TypedNamesStayAsTyped)
{
    // Opening the popup fills in the found ports; they follow five fixed entries, so the first new
    // one has index 5.
    box_->showPopup();
    box_->hidePopup();
    ASSERT_EQ(box_->findText("/dev/ttyUSB7"), 5);
    // Chosen to tempt completion: several are beginnings of listed entries, "COM1" differs from
    // one only in case, and "com3 " only by a blank.
    for (const char* typed : {"c", "com", "COM1", "com3 ", "/dev/ttyS", "/dev/ttyU", "/dev/ttyS0x"}) {
        SCOPED_TRACE(typed);
        box_->setFocus();
        // Selected so that the keys replace the text left by the previous round.
        box_->lineEdit()->selectAll();
        QTest::keyClicks(box_, typed);
        EXPECT_EQ(box_->currentText(), QLatin1String(typed));
        // Return and the loss of focus below are moments when an editable combo box may swap the
        // typed text for a matching item.
        QTest::keyClick(box_, Qt::Key_Return);
        EXPECT_EQ(box_->currentText(), QLatin1String(typed));
        Edit("edt_own")->setFocus();
        EXPECT_EQ(box_->currentText(), QLatin1String(typed));
        EXPECT_EQ(window_->Model().Text("cbox_com"), typed);
    }
}

TEST_F(PortBoxTest, FoundPortsShowTheirDescriptionBesideTheirPath)
{
    box_->setEditText("com2");
    box_->showPopup();
    // Five fixed entries and three found ports, less the one duplicate, make 7.
    ASSERT_EQ(box_->count(), 7); // "/dev/ttyS0" is "com1"
    EXPECT_EQ(box_->itemText(5), QStringLiteral("/dev/ttyUSB7"));
    EXPECT_EQ(box_->itemData(5, Qt::ToolTipRole).toString(), QStringLiteral("FT232R USB UART"));
    // A port without a description carries no tooltip data at all, not an empty string.
    EXPECT_FALSE(box_->itemData(6, Qt::ToolTipRole).isValid());
    EXPECT_EQ(box_->currentText(), QStringLiteral("com2"));

    // Drawn dimmed after the path, and not cut off by the list's edge.
    QAbstractItemView* list = box_->view();
    const QImage image = list->viewport()->grab().toImage();
    const QFontMetrics metrics(list->font());
    // The strip of a row from 6 pixels past its path to the image's right edge, where only a
    // description could draw.
    const auto after = [&](int row, const QString& path) {
        const QRect item = list->visualRect(box_->model()->index(row, 0));
        const int pathEnd = item.left() + metrics.horizontalAdvance(path) + 6;
        return QRect(pathEnd, item.top(), image.width() - pathEnd, item.height());
    };
    const QRect described = after(5, "/dev/ttyUSB7");
    const int descriptionWidth = metrics.horizontalAdvance("FT232R USB UART");
    // Ink is measured against the list's own base colour, which need not be HasInk's default
    // white.
    const QColor base = list->palette().color(QPalette::Base);
    // Narrowed to the strip's first 20 pixels, this shows that the description begins right after
    // the path; the next check starts 10 pixels before its expected end and shows that the end is
    // drawn too.
    EXPECT_TRUE(HasInk(image, described.adjusted(0, 0, -(described.width() - 20), 0), base));
    EXPECT_TRUE(HasInk(image, described.adjusted(descriptionWidth - 10, 0, 0, 0), base));
    EXPECT_GE(list->viewport()->width(), described.left() + descriptionWidth);
    // The row without a description must stay blank, which shows that the ink found above is the
    // description and not decoration.
    EXPECT_FALSE(HasInk(image, after(6, "/dev/ttyACM3"), base));
    EXPECT_TRUE(box_->screen()->availableGeometry().contains(list->window()->geometry()));
    box_->hidePopup();
}

TEST_F(PortBoxTest, TooltipShowsTheDevicePath)
{
    // "com" names count from 1 and ttyS devices from 0, so com3 gives /dev/ttyS2. A described port
    // adds its description as a second line.
    const std::pair<const char*, const char*> cases[] = {
        {"com3", "/dev/ttyS2"},
        {"/dev/ttyUSB7", "/dev/ttyUSB7\nFT232R USB UART"},
        {" COM1 ", "/dev/ttyS0"},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-Adapter_1-if00-port0", "/dev/serial/by-id/usb-Adapter_1-if00-port0"},
    };
    box_->showPopup();
    box_->hidePopup();
    for (const auto& [typed, path] : cases) {
        box_->setEditText(typed);
        EXPECT_EQ(PlainToolTip(*box_), QLatin1String(path)) << typed;
    }
    // Real key presses this time, as the loop above set the text by code.
    box_->setFocus();
    box_->lineEdit()->selectAll();
    QTest::keyClicks(box_, "com5");
    EXPECT_EQ(PlainToolTip(*box_), QStringLiteral("/dev/ttyS4"));
    box_->setEditText("  ");
    EXPECT_TRUE(box_->toolTip().isEmpty());
}

TEST(ToolTipText, LongPathsWrapAndReadTheSame)
{
    // 300 letters without a natural break are far wider than the 400 pixels allowed below.
    const QString path = "/run/user/1000/" + QString(300, u'n') + "/kv73sim";
    const QString tip = ToolTipText("Cannot open " + path + ".\nCheck the name.");
    // Laid out as a tooltip's label lays it out: lines break between words only.
    QTextDocument document;
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(wrapping);
    document.setHtml(tip);
    document.setTextWidth(400);
    // idealWidth() exceeds the text width when a word cannot be broken, so this fails if the long
    // path does not wrap.
    EXPECT_LE(document.idealWidth(), 400);
    EXPECT_EQ(document.toPlainText().remove(ZeroWidthSpace), "Cannot open " + path + ".\nCheck the name.");
    EXPECT_TRUE(ToolTipText({}).isEmpty());

    // Short lines stay whole, however narrow the tooltip is asked to be.
    const QString shortLines = "Waiting for the unit for 12 s. Press its \"on\" button.\nSecond line.";
    document.setHtml(ToolTipText(shortLines));
    document.setTextWidth(100);
    EXPECT_GT(document.idealWidth(), QFontMetrics(document.defaultFont()).horizontalAdvance("Waiting for the unit"));
    // Compared without removing zero-width spaces: short words must not receive any.
    EXPECT_EQ(document.toPlainText(), shortLines);
}

TEST_F(PortBoxTest, DropDownArrowIsDrawnUnderTheSkin)
{
    const QImage image = box_->grab().toImage();
    // Covers 12 columns near the right edge and stays 2 pixels clear of the outer edges, so a thin
    // border does not pass for the arrow.
    const QRect arrowArea(image.width() - 14, 2, 12, image.height() - 4);
    EXPECT_TRUE(HasInk(image, arrowArea));
}

} // namespace
