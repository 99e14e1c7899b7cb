// The window's fonts: every text at the layout's pixel size, in the chosen
// face, and whole in its control, with the skin and without it, on whatever
// platform the run uses (offscreen, or an X display).
#include "frm_mset.h"
#include "text_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace kv73;

namespace {

const QString FontFamily = QStringLiteral("Liberation Sans Narrow");
constexpr int TextPixels = 11;
constexpr int InstructionPixels = 15;

int DesignedPixels(const QWidget& widget)
{
    const QString name = widget.objectName();
    return name == QLatin1String("Panel1") || name == QLatin1String("Panel2") ? InstructionPixels : TextPixels;
}

bool ShowsText(const QWidget& widget)
{
    return qobject_cast<const QLabel*>(&widget) || qobject_cast<const QAbstractButton*>(&widget)
           || qobject_cast<const QGroupBox*>(&widget) || qobject_cast<const QLineEdit*>(&widget)
           || qobject_cast<const QComboBox*>(&widget);
}

std::string Describe(const TextRoom& room)
{
    return QStringLiteral("%1 %2 \"%3\" at %4 px needs %5 px, has %6 px")
        .arg(QLatin1String(KindName(room.kind)), room.widget, room.text)
        .arg(room.pixelSize)
        .arg(room.needed)
        .arg(room.available)
        .toStdString();
}

// Every control that can show text, the empty edits included, draws in the
// chosen face at the layout's pixel size.
void ExpectDesignedFonts(const QWidget& window)
{
    int checked = 0;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!ShowsText(*widget))
            continue;
        ++checked;
        const QFontInfo used(widget->font());
        EXPECT_EQ(used.family().toStdString(), FontFamily.toStdString()) << widget->objectName().toStdString();
        EXPECT_EQ(used.pixelSize(), DesignedPixels(*widget)) << widget->objectName().toStdString();
    }
    // 63 labels, 7 buttons, 8 group boxes, 53 edits, the port box and its edit field.
    EXPECT_EQ(checked, 133);
}

// No text shown in a label, a button, a group box title or the port box is
// cut. The edits scroll, so their texts are left out.
void ExpectEveryTextWhole(const QWidget& window)
{
    std::map<TextRoom::Kind, int> measured;
    for (const TextRoom& room : MeasureTexts(window)) {
        ++measured[room.kind];
        if (room.kind == TextRoom::Kind::EditText)
            continue;
        EXPECT_LE(room.needed, room.available) << Describe(room);
    }
    // Every shown text: 60 labels (three status panels are empty), the five
    // visible buttons, eight group box titles and the port box's five items.
    EXPECT_EQ(measured[TextRoom::Kind::Label], 60);
    EXPECT_EQ(measured[TextRoom::Kind::Button], 5);
    EXPECT_EQ(measured[TextRoom::Kind::GroupTitle], 8);
    EXPECT_EQ(measured[TextRoom::Kind::PortItem], 5);
}

// Waits for the window to be drawn, not to be active: on a bare X display
// no window manager activates it.
class WindowFontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = std::make_unique<Tfrm_mset>();
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        skin_ = qApp->styleSheet();
        ASSERT_FALSE(skin_.isEmpty());
    }

    // A test that took the skin off puts it back for the tests after it.
    void TearDown() override
    {
        qApp->setStyleSheet(skin_);
        window_.reset();
    }

    std::unique_ptr<Tfrm_mset> window_;
    QString skin_;
};

TEST_F(WindowFontsTest, EveryTextUsesTheChosenFaceAtTheLayoutsPixelSize)
{
    ExpectDesignedFonts(*window_);
}

TEST_F(WindowFontsTest, NoTextIsCutUnderTheSkin)
{
    ExpectEveryTextWhole(*window_);

    // For a person to look at: the whole window as this platform draws it.
    const QString file = QDir(QStringLiteral(FONT_TEST_OUTPUT_DIR))
                             .filePath(QStringLiteral("window-%1.png").arg(QGuiApplication::platformName()));
    EXPECT_TRUE(window_->grab().save(file)) << file.toStdString();
}

TEST_F(WindowFontsTest, WithoutTheSkinTheSizesHoldAndNoTextIsCut)
{
    qApp->setStyleSheet(QString());
    ExpectDesignedFonts(*window_);
    ExpectEveryTextWhole(*window_);
}

TEST_F(WindowFontsTest, ASecondWindowGetsTheSameFontsAndLeavesTheFirstAlone)
{
    Tfrm_mset second;
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    {
        SCOPED_TRACE("second window");
        ExpectDesignedFonts(second);
        ExpectEveryTextWhole(second);
    }
    SCOPED_TRACE("first window");
    ExpectDesignedFonts(*window_);
    ExpectEveryTextWhole(*window_);
}

} // namespace
