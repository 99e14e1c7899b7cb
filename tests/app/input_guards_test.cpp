// The key filter and the range clamps as the Qt window applies them: the
// edits put every keystroke, paste and change to the window model. The rules
// themselves are the model's (tests/window).
#include "window_fixture.h"

#include <QClipboard>

#include <string>

using namespace kv73;

namespace {

using InputGuardsTest = WindowFixture<>;

// Plain characters are typed as they stand; <...> names a key or an action.
void Play(TEdit& edit, const std::string& strokes)
{
    struct Named {
        const char* token;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    static const Named named[] = {
        {"<BS>", Qt::Key_Backspace, Qt::NoModifier}, {"<Del>", Qt::Key_Delete, Qt::NoModifier},
        {"<Enter>", Qt::Key_Return, Qt::NoModifier}, {"<Esc>", Qt::Key_Escape, Qt::NoModifier},
        {"<Home>", Qt::Key_Home, Qt::NoModifier},    {"<End>", Qt::Key_End, Qt::NoModifier},
        {"<Left>", Qt::Key_Left, Qt::NoModifier},    {"<C-v>", Qt::Key_V, Qt::ControlModifier},
        {"<C-x>", Qt::Key_X, Qt::ControlModifier},   {"<C-c>", Qt::Key_C, Qt::ControlModifier},
        {"<C-a>", Qt::Key_A, Qt::ControlModifier},   {"<C-z>", Qt::Key_Z, Qt::ControlModifier},
    };
    // The loop header does not advance i; each branch moves it past what it has used, five
    // characters for <All> or one for a plain character.
    for (std::size_t i = 0; i < strokes.size();) {
        // The selection is made by a direct call, not by a key, because the window's fields do not
        // act on Ctrl+A: <C-a>3 on "12" is expected to give "123", not "3".
        if (strokes.compare(i, 5, "<All>") == 0) {
            edit.selectAll();
            i += 5;
            continue;
        }
        bool done = false;
        for (const Named& n : named) {
            const std::string token = n.token;
            if (strokes.compare(i, token.size(), token) == 0) {
                // A control combination is sent as its letter: Key_V lies 21 after Key_A, and 'a'
                // + 21 is 'v'. Keys without a modifier give 0 and are sent by key code.
                const char ascii = n.modifiers ? static_cast<char>('a' + (n.key - Qt::Key_A)) : 0;
                if (ascii)
                    QTest::keyClick(&edit, ascii, n.modifiers);
                else
                    QTest::keyClick(&edit, n.key, n.modifiers);
                i += token.size();
                done = true;
                break;
            }
        }
        // Whatever matches no token is typed as it stands, even a single "<".
        if (!done)
            QTest::keyClick(&edit, strokes[i++]);
    }
}

// The start text as the user would have left it.
void Prepare(TEdit& edit, const QString& start)
{
    // Setting the text leaves the cursor at its end, so strokes append unless <Home>, <Left> or
    // <All> comes first.
    edit.setText(start);
    edit.setFocus();
}

// One run of strokes in one field: the text it starts with and the text it must end with.
struct KeyCase {
    const char* edit;
    const char* start;
    const char* strokes;
    const char* expected;
};

TEST_F(InputGuardsTest, KeystrokesPassTheFilterAndClamps)
{
    // Digits would pass the filter one by one, so a phone field left empty by Ctrl+V shows that
    // the shortcut itself is stopped.
    QGuiApplication::clipboard()->setText(QStringLiteral("555"));
    // A plus gets in only while the field is empty; selecting "12" first does not help. The clamp
    // runs after each key, not at the end: 99 in an hour field is first 9, then 99, which becomes
    // 24, and 241 in edt_xjsj passes through 2 and 24 before it becomes 240. Emptying an hour
    // field gives 0. The length limits show in edt_key3, which drops the 21st digit, and in
    // edt_mm, which takes no fifth character.
    const KeyCase cases[] = {
        // Phone and password edits: digits, backspace, a leading plus.
        {"edt_own", "", "+4712", "+4712"},
        {"edt_own", "", "++", "+"},
        {"edt_own", "5", "+", "5"},
        {"edt_own", "12", "<Home>+", "12"},
        {"edt_own", "12", "<All>+", "12"},
        {"edt_own", "12", "<All>7", "7"},
        {"edt_own", "", "a b-*#.,", ""},
        {"edt_own", "12", "<Enter><Esc>", "12"},
        {"edt_own", "123", "<BS>", "12"},
        {"edt_call5", "123", "<Home><Del>", "23"},
        {"edt_key1", "12", "<Left>9", "192"},
        {"edt_gsms3", "", "<C-v>", ""},
        {"edt_gsms3", "12", "<All><C-x>", "12"},
        {"edt_gsms3", "12", "<C-a>3", "123"},
        {"edt_key2", "12", "3<C-z>", "123"},
        {"edt_key3", "", "123456789012345678901", "12345678901234567890"},
        {"edt_mm", "", "+1", "+1"},
        {"edt_mm", "9517", "8", "9517"},
        // Time and interval edits: filtered, then clamped after every change.
        {"edt_gkh1", "00", "<All>9", "9"},
        {"edt_gkh1", "00", "<All>99", "24"},
        {"edt_gjh2", "00", "<All>25", "24"},
        {"edt_dsh3", "00", "<All>24", "24"},
        {"edt_gkh4", "00", "<All><BS>", "0"},
        {"edt_gkh4", "00", "<All><Del>", "0"},
        {"edt_gkh1", "00", "<All>+", "00"},
        {"edt_gkf1", "00", "<All>60", "59"},
        {"edt_gjf4", "00", "<All>59", "59"},
        {"edt_dsf1", "00", "<All>7a", "7"},
        {"edt_xjsj", "24", "<All>241", "240"},
        {"edt_xjsj", "24", "<All>999", "240"},
        {"edt_xjsj", "24", "<All>240", "240"},
        {"edt_xjsj", "24", "<All><C-v>", "24"},
        // SMS texts have no filter.
        {"edt_h1", "", "ab+-#", "ab+-#"},
        {"edt_r2", "", "<C-v>", "555"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " \"" + c.start + "\" " + c.strokes);
        TEdit* edit = Edit(c.edit);
        // Stops the test here, since the pointer is used right below.
        ASSERT_NE(edit, nullptr);
        Prepare(*edit, QString::fromLatin1(c.start));
        Play(*edit, c.strokes);
        EXPECT_EQ(edit->text().toStdString(), c.expected);
        // A clamp changes the text after the key has reached the edit, so the edit and the model
        // are compared with each other as well as with the expected text.
        EXPECT_EQ(window_->Model().FieldText(c.edit), edit->text().toStdU16String());
    }
    // Cutting the selected "12" above must not have replaced the clipboard's text either.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("555"));
}

// Calling paste() on the edit sends no key, so letters reach even a phone field. The clamps see
// the resulting text all the same: "ab" in an hour field becomes 0, 77 becomes 24, 61 minutes
// become 59, and 300 in edt_xjsj becomes 240.
TEST_F(InputGuardsTest, ContextMenuPasteIsNotFilteredButClamped)
{
    struct PasteCase {
        const char* edit;
        const char* clipboard;
        const char* expected;
    };
    const PasteCase cases[] = {
        {"edt_own", "abc", "abc"}, {"edt_mm", "x+1", "x+1"}, {"edt_gkh2", "ab", "0"},
        {"edt_gkh2", "77", "24"},  {"edt_gjf2", "61", "59"}, {"edt_xjsj", "300", "240"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.edit + std::string(" ") + c.clipboard);
        TEdit* edit = Edit(c.edit);
        Prepare(*edit, {});
        // Clearing a clamped field can leave "0" in it; with that selected, the paste replaces it
        // and is not added after it.
        edit->selectAll();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        edit->paste();
        EXPECT_EQ(edit->text().toStdString(), c.expected);
    }
}

// The model sets a text and the edit shows it; a text set on the edit
// itself goes to the model and through its clamp all the same.
TEST_F(InputGuardsTest, TextsSetByEitherSideMeetInTheEdit)
{
    window_->Model().SetText("edt_gjh3", "200");
    EXPECT_EQ(Edit("edt_gjh3")->text(), QStringLiteral("24"));
    // The model takes single-byte characters here, not UTF-8: the byte \xC6 must appear in the
    // edit as U+00C6.
    window_->Model().SetText("edt_m1", "Hjelp! \xC6\xD8\xC5 \xE6\xF8\xE5");
    EXPECT_EQ(Edit("edt_m1")->text(), QStringLiteral("Hjelp! \u00c6\u00d8\u00c5 \u00e6\u00f8\u00e5"));
    // The other direction: the edit passes 30 to the model, whose clamp makes it 24, and the
    // result must come back into the edit.
    Edit("edt_dsh1")->setText(QStringLiteral("30"));
    EXPECT_EQ(Edit("edt_dsh1")->text(), QStringLiteral("24"));
    EXPECT_EQ(window_->Model().FieldText("edt_dsh1"), u"24");

    // The spaces around the port name must survive; the box shows the text exactly as it was set.
    window_->Model().SetText("cbox_com", " /dev/pts/7 ");
    EXPECT_EQ(PortBox()->currentText(), QStringLiteral(" /dev/pts/7 "));
    EXPECT_EQ(PortBox()->count(), 5);
}

} // namespace
