// The profile buttons with their dialogs, driven as a user would: the test
// picks a file in the modal dialog that the click opens.
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace kv73;

namespace {

class ProfileButtonsTest : public WindowFixture<> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(dir_.isValid());
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Clicks `button`, then confirms `file` in the dialog that opens (or
    // cancels it when `file` is empty); edits that a load would lose are
    // discarded when asked. Returns what the dialog showed.
    struct Seen {
        QString objectName;
        QStringList filters;
        QString suffix;
        QStringList preselected;
        bool asksBeforeOverwrite = true;
        bool shown = false;
    };
    Seen Choose(const char* button, const QString& file)
    {
        Seen seen;
        WhenModal<QFileDialog>([&seen, file](QFileDialog* dialog) {
            seen = {dialog->objectName(),
                    dialog->nameFilters(),
                    dialog->defaultSuffix(),
                    dialog->selectedFiles(),
                    !dialog->testOption(QFileDialog::DontConfirmOverwrite),
                    true};
            if (file.isEmpty()) {
                dialog->reject();
                return;
            }
            TypeFileName(*dialog, file);
        });
        if (window_->HasUnsavedEdits() && std::string_view(button) == "btn_read")
            WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Discard)->click(); });
        Find<QPushButton>(button)->click();
        EXPECT_TRUE(seen.shown);
        return seen;
    }

    QByteArray Contents(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

TEST_F(ProfileButtonsTest, SavedProfileLoadsBack)
{
    window_->SetText("cbox_com", "/dev/ttyUSB0");
    window_->SetText("edt_own", "+4712345678");
    window_->SetText("edt_gkh1", "12");
    window_->SetText("edt_m1", "Hjelp \xE6\xF8\xE5");

    const Seen save = Choose("btn_save", Path("mor")); // typed without an extension
    EXPECT_EQ(save.objectName, QStringLiteral("SaveD"));
    EXPECT_EQ(save.filters, QStringList{QStringLiteral("Settings file(*.sf)")});
    EXPECT_EQ(save.suffix, QStringLiteral("sf"));
    EXPECT_FALSE(save.asksBeforeOverwrite);

    const QByteArray saved = Contents(Path("mor.sf"));
    EXPECT_TRUE(saved.startsWith("[COM]\r\nComName=/dev/ttyUSB0\r\n"));
    EXPECT_TRUE(saved.contains("own=+4712345678\r\n"));
    EXPECT_TRUE(saved.contains("gkh1=12\r\n"));
    EXPECT_TRUE(saved.contains("m1=Hjelp \xE6\xF8\xE5\r\n")); // Windows-1252 bytes

    window_->SetText("cbox_com", "com2");
    window_->SetText("edt_own", "");
    window_->SetText("edt_gkh1", "3");
    window_->SetText("edt_m1", "");

    const Seen open = Choose("btn_read", Path("mor.sf"));
    EXPECT_EQ(open.objectName, QStringLiteral("opend"));
    EXPECT_EQ(open.filters, QStringList{QStringLiteral("Settings file(*.sf)")});
    EXPECT_EQ(open.suffix, QStringLiteral("sf"));
    EXPECT_EQ(PortBox()->currentText(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(Edit("edt_own")->text(), QStringLiteral("+4712345678"));
    EXPECT_EQ(Edit("edt_gkh1")->text(), QStringLiteral("12"));
    EXPECT_EQ(Edit("edt_m1")->text(), QStringLiteral("Hjelp æøå"));
}

TEST_F(ProfileButtonsTest, DialogsReopenWithTheirLastFileAndCancelDoesNothing)
{
    Choose("btn_save", Path("a.sf"));
    const QByteArray before = Contents(Path("a.sf"));
    ASSERT_FALSE(before.isEmpty());

    window_->SetText("edt_own", "999");
    const Seen again = Choose("btn_save", {});
    EXPECT_EQ(again.preselected, QStringList{Path("a.sf")});
    EXPECT_EQ(Contents(Path("a.sf")), before);
    EXPECT_EQ(Edit("edt_own")->text(), QStringLiteral("999"));

    // The open dialog keeps a memory of its own.
    const Seen firstOpen = Choose("btn_read", {});
    EXPECT_NE(firstOpen.preselected, QStringList{Path("a.sf")});
    EXPECT_EQ(Edit("edt_own")->text(), QStringLiteral("999"));
    Choose("btn_read", Path("a.sf"));
    EXPECT_EQ(Edit("edt_own")->text(), QStringLiteral(""));
    EXPECT_EQ(Choose("btn_read", {}).preselected, QStringList{Path("a.sf")});
}

TEST_F(ProfileButtonsTest, OpeningANameThatDoesNotExistGivesTheDefaults)
{
    window_->SetText("edt_own", "123");
    Choose("btn_read", Path("nothing-here.sf"));

    EXPECT_EQ(PortBox()->currentText(), QStringLiteral("com1"));
    EXPECT_EQ(Edit("edt_own")->text(), QString());
    EXPECT_EQ(Edit("edt_wdt1")->text(), QString());
    EXPECT_EQ(Edit("edt_mm")->text(), QStringLiteral("9517"));
    EXPECT_EQ(Edit("edt_gkh3")->text(), QStringLiteral("8"));
    EXPECT_EQ(Edit("edt_dsf2")->text(), QStringLiteral("0"));
    EXPECT_EQ(Edit("edt_xjsj")->text(), QStringLiteral("24"));
    EXPECT_FALSE(QFile::exists(Path("nothing-here.sf")));
}

TEST_F(ProfileButtonsTest, LoadedValuesPassTheClamps)
{
    QFile file(Path("clamps.sf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[SYS]\r\nmm=abcdefg\r\ngkh1=30\r\ngkf1=75\r\nxjsj=500\r\ndsh2=xy\r\ngjf3=\r\n"
               "[TEL]\r\nown=\"+4799\"\r\n");
    file.close();

    Choose("btn_read", file.fileName());
    const std::pair<const char*, const char*> expected[] = {
        {"edt_mm", "abcdefg"}, {"edt_gkh1", "24"}, {"edt_gkf1", "59"}, {"edt_xjsj", "240"},
        {"edt_dsh2", "0"},     {"edt_gjf3", "0"},  {"edt_gjh4", "8"},  {"edt_own", "+4799"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(window_->Text(name), text) << name;
}

// A profile named on the command line ("kv73config mor.sf", as a desktop
// opens a .sf file) loads as "Laste inn profil " would load it, and both
// dialogs start from it.
TEST_F(ProfileButtonsTest, ProfileNamedAtStartLoadsAndBecomesTheDialogsFile)
{
    QFile file(Path("mor.sf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[COM]\r\nComName=/dev/ttyUSB1\r\n[TEL]\r\nown=+4790000001\r\n[SYS]\r\ngkh1=30\r\n");
    file.close();
    const auto restore = qScopeGuard([cwd = QDir::currentPath()] { QDir::setCurrent(cwd); });
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));

    window_->OpenStartProfile("mor.sf");
    const std::pair<const char*, const char*> expected[] = {
        {"cbox_com", "/dev/ttyUSB1"}, {"edt_own", "+4790000001"}, {"edt_gkh1", "24"}, {"edt_gjh4", "8"}, {"edt_m1", ""},
        {"edt_mm", "9517"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(window_->Text(name), text) << name;
    EXPECT_FALSE(window_->HasUnsavedEdits());

    for (const char* button : {"btn_read", "btn_save"})
        EXPECT_EQ(Choose(button, {}).preselected, QStringList{Path("mor.sf")}) << button;
}

// The specified load goes on (the fields take their defaults), and the
// message panel says why in one line.
TEST_F(ProfileButtonsTest, ALoadThatFindsNoSettingsSaysSoInThePanel)
{
    QFile empty(Path("empty.sf"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile good(Path("good.sf"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("[TEL]\r\nown=+4790000001\r\n");
    good.close();
    const struct {
        const char* name;
        QString file;
        QStringList says; // empty: the panel is clear
    } cases[] = {
        {"missing at start", Path("missing.sf"), {"Could not read", "missing.sf", "No such file or directory"}},
        {"a folder at start", dir_.path(), {"Could not read", "Is a directory"}},
        {"empty at start", Path("empty.sf"), {"empty.sf", "holds none of the profile's settings"}},
        {"a profile after them", Path("good.sf"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_->SetText("edt_own", "123");
        window_->OpenStartProfile(c.file);
        const QString panel = MessagePanel()->text();
        EXPECT_EQ(panel.isEmpty(), c.says.isEmpty()) << panel.toStdString();
        EXPECT_FALSE(panel.contains(u'\n'));
        for (const QString& part : c.says)
            EXPECT_TRUE(panel.contains(part)) << panel.toStdString();
        EXPECT_EQ(Edit("edt_own")->text(), c.says.isEmpty() ? QStringLiteral("+4790000001") : QString());
        EXPECT_EQ(Edit("edt_mm")->text(), QStringLiteral("9517"));
    }
}

// "中" has no Windows-1252 byte: the download refuses it rather than write
// "?", whether it was pasted or loaded from a UTF-8 profile.
TEST_F(ProfileButtonsTest, ACharacterWithNoByteIsRefusedNotWrittenAsAQuestionMark)
{
    QFile utf8(Path("utf8.sf"));
    ASSERT_TRUE(utf8.open(QIODevice::WriteOnly));
    utf8.write("\xEF\xBB\xBF[JFQ]\r\nm1=Hjelp \xE4\xB8\xAD\r\n");
    utf8.close();
    const QString chinese = QStringLiteral("Hjelp ") + QChar(0x4E2D);
    for (const bool pasted : {true, false}) {
        SCOPED_TRACE(pasted ? "pasted" : "loaded");
        if (pasted)
            Edit("edt_m1")->setText(chinese);
        else
            Choose("btn_read", utf8.fileName());
        EXPECT_EQ(Edit("edt_m1")->text(), chinese);
        Find<QPushButton>("btn_down")->click();
        EXPECT_EQ(MessagePanel()->text(),
                  QStringLiteral("\"1.Alarmknapp\" holds U+4E2D, a character with no Windows-1252 byte."));
        EXPECT_EQ(Lamp("s_com")->Colour(), LampColour::Red) << "no port is opened";
        EXPECT_FALSE(Timer("timer_tb")->isActive());
    }
}

TEST(ProfileArgument, IsTheFirstArgumentThatIsNoOption)
{
    struct Case {
        QStringList arguments;
        std::optional<QString> profile;
    };
    const Case cases[] = {
        {{"kv73config"}, std::nullopt},
        {{"kv73config", "mor.sf"}, "mor.sf"},
        {{"kv73config", "/home/x/Profiler/mor far.sf", "other.sf"}, "/home/x/Profiler/mor far.sf"},
        {{"kv73config", "--verbose", "mor.sf"}, "mor.sf"},
        {{"kv73config", "-x"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfileArgument(c.arguments), c.profile) << c.arguments.join(' ').toStdString();
}

TEST_F(ProfileButtonsTest, FailedSaveTellsTheFileAndTheReason)
{
    // A path through a plain file fails for every user, root included.
    QFile blocker(Path("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString target = Path("plain-file/profile.sf");

    QString caption, text;
    int buttons = -1;
    QMessageBox::Icon icon = QMessageBox::Critical;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            buttons = static_cast<int>(box->buttons().size());
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        TypeFileName(*dialog, target);
    });
    window_->SetText("edt_own", "42");
    Find<QPushButton>("btn_save")->click();

    EXPECT_EQ(caption, QStringLiteral("Information"));
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_TRUE(text.contains(target)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("not a directory"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("The profile could not be saved"))) << text.toStdString();
    EXPECT_EQ(Edit("edt_own")->text(), QStringLiteral("42"));
    EXPECT_EQ(Contents(Path("plain-file")), QByteArray());
}

} // namespace
