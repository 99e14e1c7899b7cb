// Rules that the two windows once each wrote in their own words, and got
// different: through the Qt window, they hold as the window model says
// (the Windows window's tests check the same rows under Wine).
#include "port_device.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <fstream>
#include <string>

using namespace kv73;

namespace {

using ModelRulesTest = WindowFixture<>;

TEST_F(ModelRulesTest, AProfileTextWithANulIsRefusedByTheDownloadNamingTheField)
{
    // The profile goes to a real file because OpenStartProfile takes a path.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("hjelp.sf").toStdString();
    std::string profile = "[JFQ]\r\nm1=Hj";
    // Appended as a char: inside the string literals, a NUL would end the text that += copies.
    profile += '\0';
    profile += "lp knapp 1\r\n";
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed
    // before the model reads the file.
    std::ofstream(file, std::ios::binary) << profile;
    window_->Model().OpenStartProfile(file);
    // "Hj" is 2, the NUL 1 and "lp knapp 1" 10, which makes 13.
    EXPECT_EQ(Edit("edt_m1")->text().size(), 13) << "held whole, not cut at the NUL";

    Find<QPushButton>("btn_down")->click();
    EXPECT_EQ(MessagePanel()->text(), QStringLiteral("\"1.Alarmknapp\" holds the control character U+0000."));
    EXPECT_EQ(Lamp("s_com")->Colour(), LampColour::Red) << "no port is opened";
    EXPECT_FALSE(Timer("timer_tb")->isActive());
}

TEST_F(ModelRulesTest, ThePortTooltipNamesTheDeviceThatOpens)
{
    // The expected text comes from PortDevice itself, so this checks that tooltip and device
    // agree, not which path each name gives.
    for (const char* typed : {" com3", "com3 ", "com01", "com0", "ttyUSB0"}) {
        SCOPED_TRACE(typed);
        PortBox()->setEditText(QString::fromLatin1(typed));
        EXPECT_EQ(PlainToolTip(*PortBox()).toStdString(), PortDevice(typed));
    }
}

TEST_F(ModelRulesTest, ChangingOneCharacterTheUnitCannotStoreForAnotherIsAnUnsavedEdit)
{
    // Neither this character nor the later U+6587 exists in Windows-1252, so a comparison of
    // encoded bytes could take both for the same substitute and miss the edit.
    Edit("edt_m1")->setText(QStringLiteral("Hei \u4e2d"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Set up before the click, since the click does not return until the modal dialog closes.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeFileName(*dialog, dir.filePath("hei.sf")); });
    Find<QPushButton>("btn_save")->click();
    ASSERT_FALSE(window_->Model().HasUnsavedEdits());

    Edit("edt_m1")->setText(QStringLiteral("Hei \u6587"));
    bool asked = false;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        asked = true;
        // Cancel must leave the edit in place, which the last check confirms.
        box->button(QMessageBox::Cancel)->click();
    });
    Find<QPushButton>("btn_load")->click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(Edit("edt_m1")->text(), QStringLiteral("Hei \u6587"));
}

TEST_F(ModelRulesTest, APasteThatFitsInPartNeverKeepsHalfACharacter)
{
    TEdit* edit = Edit("edt_m2");
    // 62 units and "a" make 63; the emoji is a surrogate pair and would make 65. A cut at 64 units
    // would leave a lone high surrogate.
    edit->setText(QString(62, u'x'));
    edit->setFocus();
    edit->end(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\U0001F600"));
    edit->paste();
    EXPECT_EQ(edit->text(), QString(62, u'x') + u'a');
    EXPECT_EQ(window_->Model().FieldText("edt_m2"), edit->text().toStdU16String());
}

} // namespace
