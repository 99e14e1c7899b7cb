// Text that reaches the Qt window's edits without typing: pasted by every way
// a user has, dropped, or set by the program. The edit asks the window model
// what goes in: only the first line, without control characters, and as much
// of it as the edit's limit allows; a text the program sets stays whole,
// however long.
#include "profile.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>

#include <fstream>
#include <string>

using namespace kv73;

namespace {

// PasteTest::Ways picks the ones that apply to a control. A new way needs a name in Name() and a
// case in PasteTest::Paste as well.
enum class Way { Menu, CtrlV, ShiftInsert, Drop, MiddleClick };

const char* Name(Way way)
{
    switch (way) {
    case Way::Menu:
        return "context menu";
    case Way::CtrlV:
        return "Ctrl+V";
    case Way::ShiftInsert:
        return "Shift+Insert";
    case Way::Drop:
        return "drop";
    case Way::MiddleClick:
        break;
    }
    return "middle click";
}

// One paste to try: `start` stands in the control with the caret at its end, then `pasted`
// arrives. `expected` is the whole text afterwards, not just the part that was added.
struct PasteCase {
    const char* control;
    QString start;
    QString pasted;
    QString expected;
};

// Puts a text into a control in the manner of a chosen Way. Tests call Prepare first where the
// start text matters, then Paste, and read the result through EditOf.
class PasteTest : public WindowFixture<> {
protected:
    // The widget a user aims at, and the edit that takes the text.
    QWidget* Target(const char* control) const { return Find(control); }
    // A combo box keeps its text in an inner line edit, so that one is returned for it; any other
    // control must be a line edit itself. The result is null for a control that is neither, and
    // for a combo box that is not editable.
    QLineEdit* EditOf(const char* control) const
    {
        auto* box = qobject_cast<QComboBox*>(Target(control));
        return box ? box->lineEdit() : qobject_cast<QLineEdit*>(Target(control));
    }

    // The start text as the user left it, with the caret at its end.
    void Prepare(const PasteCase& c)
    {
        // Setting the text anew wipes what the previous way pasted, and end(false) also drops any
        // selection, which a paste would otherwise replace.
        EditOf(c.control)->setText(c.start);
        EditOf(c.control)->end(false);
        Target(c.control)->setFocus();
    }

    // Keys and the context menu go to the control itself, as a combo box has to hand them on to
    // its edit. Drop and middle click go to the inner edit, which lies under the mouse.
    void Paste(Way way, const char* control, const QString& text)
    {
        QWidget* target = Target(control);
        QLineEdit* edit = EditOf(control);
        // Drop and middle click insert where the mouse points. Two pixels inside the right edge
        // lies beyond a short text, so they append as the keyboard ways do: in an edit of 100 by
        // 20 pixels this is (98, 10).
        const QPoint end(edit->width() - 2, edit->height() / 2);
        QGuiApplication::clipboard()->setText(text);
        switch (way) {
        case Way::Menu:
            PasteByMenu(*target);
            break;
        case Way::CtrlV:
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            break;
        case Way::ShiftInsert:
            QTest::keyClick(target, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Way::Drop:
            Drop(*edit, end, text);
            break;
        case Way::MiddleClick:
            // A middle click pastes from the selection clipboard, not from the ordinary one filled
            // above.
            QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
            QTest::mouseClick(edit, Qt::MiddleButton, {}, end);
            break;
        }
    }

    // Opens the control's own context menu and triggers its Paste entry. The menu has to be up
    // once sendEvent returns, as it is looked for right after. The asserts leave only this
    // function, so the caller's checks still run after a failure.
    static void PasteByMenu(QWidget& target)
    {
        const QPoint centre = target.rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, centre, target.mapToGlobal(centre));
        QApplication::sendEvent(&target, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* paste = nullptr;
        // Matched by its beginning, because Qt may append the shortcut to the entry's text after a
        // tab.
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("&Paste")))
                paste = action;
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        // A menu left open would still be the active popup when the next round looks for its own.
        menu->close();
    }

    // Plays a drag by sending its two events directly. The enter event comes first, as it does in
    // a real drag. The events only point to `data`, which is enough because sendEvent returns
    // after the edit has handled them.
    static void Drop(QLineEdit& edit, QPoint at, const QString& text)
    {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &drop);
    }

    static std::vector<Way> Ways(const char* control)
    {
        std::vector<Way> ways = {Way::Menu, Way::ShiftInsert, Way::Drop};
        // The number edits' key filter swallows Ctrl+V.
        const std::string name = control;
        // The prefix "edt_m" covers the message edits and also "edt_mm"; "edt_own" or "edt_call1",
        // for example, go without Ctrl+V.
        if (name == "cbox_com" || name.starts_with("edt_m") || name.starts_with("edt_wdt"))
            ways.push_back(Way::CtrlV);
        // The offscreen platform has no selection clipboard.
        if (QGuiApplication::clipboard()->supportsSelection())
            ways.push_back(Way::MiddleClick);
        return ways;
    }
};

TEST_F(PasteTest, EveryWayOfPastingKeepsTheFirstLineThatFits)
{
    // Longer than "edt_key1" takes: after the three characters of "+47" only 17 of the 30 digits
    // fit, which makes 20.
    const QString digits30(30, u'5');
    // Both "\n" and "\r\n" end the first line, while a tab inside it is dropped and the text
    // around it joined. Limits count the start text too: "0" and "12" give "01" in "edt_gkh1". In
    // "edt_xjsj", "2" and "79" would read 279, but 240 is expected.
    const PasteCase cases[] = {
        {"edt_m1", "Hei ", "Hjelp\nkom fort", "Hei Hjelp"},
        {"edt_m1", "", "Hjelp\r\nkom fort", "Hjelp"},
        {"edt_wdt2", "", "Ingen\tbevegelse\x01", "Ingenbevegelse"},
        {"edt_m2", "", QString(70, u'x'), QString(64, u'x')},
        {"edt_own", "+47", "12\n34", "+4712"},
        {"edt_own", "", "12\r\n34", "12"},
        {"edt_call1", "", "12\t34", "1234"},
        {"edt_key1", "+47", digits30, "+47" + digits30.left(17)},
        {"edt_gkh1", "0", "12\n34", "01"},
        {"edt_xjsj", "2", "7\t9", "240"},
        {"edt_gjf2", "0", "61\n", "06"},
        {"cbox_com", "", "/dev/ttyUSB0\r\n/dev/ttyUSB1", "/dev/ttyUSB0"},
        {"cbox_com", "", "com\t2", "com2"},
    };
    for (const PasteCase& c : cases) {
        for (const Way way : Ways(c.control)) {
            SCOPED_TRACE(std::string(c.control) + " by " + Name(way) + ": \"" + c.pasted.toStdString() + "\"");
            Prepare(c);
            Paste(way, c.control, c.pasted);
            EXPECT_EQ(EditOf(c.control)->text(), c.expected);
            // The model is compared as well, so that a paste which changes the widget without
            // reaching the model fails.
            EXPECT_EQ(window_->Model().FieldText(c.control), c.expected.toStdU16String());
        }
    }
}

// A text longer than the limit came from a profile: nothing more goes in,
// neither typed nor pasted, and deleting works.
TEST_F(PasteTest, AnOverlongTextTakesNothingMoreButLetsGo)
{
    struct Case {
        const char* control;
        int limit;
    };
    // With limit 20 the text starts as 26 sevens. Backspace and Delete leave 24; five of them are
    // then selected and replaced by "1", which leaves 19 sevens and ends exactly at the limit.
    for (const Case c : {Case{"edt_own", 20}, Case{"edt_m3", 64}, Case{"edt_mm", 4}}) {
        SCOPED_TRACE(c.control);
        const QString overlong(c.limit + 6, u'7');
        window_->Model().SetText(c.control, overlong.toStdString());
        TEdit* edit = Edit(c.control);
        edit->setFocus();
        edit->end(false);

        QTest::keyClicks(edit, "12");
        EXPECT_EQ(edit->text(), overlong);
        for (const Way way : Ways(c.control)) {
            Paste(way, c.control, "9");
            EXPECT_EQ(edit->text(), overlong) << Name(way);
        }
        // One character goes from each end. They are all the same, so the expected text depends
        // only on the length.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Delete);
        EXPECT_EQ(edit->text(), overlong.left(c.limit + 4));

        // Typed over a selection, the text shrinks and may take a character.
        const int kept = c.limit - 1;
        edit->setSelection(0, static_cast<int>(edit->text().size()) - kept);
        QTest::keyClicks(edit, "1");
        EXPECT_EQ(edit->text(), "1" + overlong.left(kept));
    }
}

// An input method commits text without key presses: the same rules hold.
TEST_F(PasteTest, InputMethodCommitsKeepTheFirstLineThatFits)
{
    // Sends a commit without any preedit text and returns what the edit holds afterwards. The
    // event is handled before sendEvent returns, so there is nothing to wait for.
    const auto commit = [this](const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(Edit("edt_m3"), &event);
        return Edit("edt_m3")->text();
    };
    Prepare({"edt_m3", "Hei ", {}, {}});
    EXPECT_EQ(commit("p\u00e5\tdeg\nsenere"), QStringLiteral("Hei p\u00e5deg"));
    EXPECT_EQ(commit(QString(70, u'x')), QStringLiteral("Hei p\u00e5deg") + QString(64 - 9, u'x'));
    EXPECT_EQ(commit("y"), QStringLiteral("Hei p\u00e5deg") + QString(64 - 9, u'x'));
}

TEST_F(PasteTest, ProgramSetTextsOfAnyLengthStayWhole)
{
    // Beyond 32767, the maximum length a QLineEdit has by default; an edit left at that default
    // would cut the text.
    const std::string longText(40000, 'a');
    for (const char* control : {"edt_m1", "edt_own", "edt_mm", "cbox_com"}) {
        SCOPED_TRACE(control);
        window_->Model().SetText(control, longText);
        EXPECT_EQ(EditOf(control)->text().toStdString(), longText);
        EXPECT_EQ(window_->Model().Text(control), longText);
        // Control characters a program sets are its own business.
        window_->Model().SetText(control, "a\tb");
        EXPECT_EQ(EditOf(control)->text(), QStringLiteral("a\tb"));
    }
}

TEST_F(PasteTest, ProfileValuesOfAnyLengthLoadAndSaveUnchanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string in = dir.filePath("in.sf").toStdString();
    const std::string out = dir.filePath("out.sf").toStdString();
    // All three values are longer than QLineEdit's default maximum of 32767, so a cut on the way
    // through the widgets would show.
    const std::string port = "/dev/" + std::string(40000, 'p');
    const std::string sms(40000, 's');
    const std::string number(33000, '4');
    // Binary mode keeps each "\r\n" as written. The temporary stream closes at the end of the
    // statement, so the file is complete before the profile is opened.
    std::ofstream(in, std::ios::binary) << "[COM]\r\nComName=" << port << "\r\n[TEL]\r\nown=" << number
                                        << "\r\n[JFQ]\r\nm2=" << sms << "\r\n";

    window_->Model().OpenStartProfile(in);
    EXPECT_EQ(PortBox()->currentText().toStdString(), port);
    EXPECT_EQ(Edit("edt_own")->text().toStdString(), number);
    EXPECT_EQ(Edit("edt_m2")->text().toStdString(), sms);

    // SaveProfile returns a value only when it fails.
    ASSERT_FALSE(SaveProfile(out, window_->Model()).has_value());
    std::ifstream saved(out, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(saved)), {});
    // The line breaks on both sides make sure the value is the whole line, neither cut nor
    // extended. On a failure only the first 12 characters are printed, not tens of thousands.
    for (const std::string& line : {"ComName=" + port, "own=" + number, "m2=" + sms})
        EXPECT_NE(content.find("\r\n" + line + "\r\n"), std::string::npos) << line.substr(0, 12);
}

} // namespace
