// The profile buttons with the Qt window's dialogs and boxes, driven as a
// user would: the test picks a file in the modal dialog that the click
// opens. What a save or a load does is the window model's (tests/window).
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
        if (window_->Model().HasUnsavedEdits() && std::string_view(button) == "btn_read")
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
    window_->Model().SetText("cbox_com", "/dev/ttyUSB0");
    window_->Model().SetText("edt_own", "+4712345678");
    window_->Model().SetText("edt_gkh1", "12");
    window_->Model().SetText("edt_m1", "Hjelp \xE6\xF8\xE5");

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

    window_->Model().SetText("cbox_com", "com2");
    window_->Model().SetText("edt_own", "");
    window_->Model().SetText("edt_gkh1", "3");
    window_->Model().SetText("edt_m1", "");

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

    window_->Model().SetText("edt_own", "999");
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

    window_->Model().OpenStartProfile("mor.sf");
    const std::pair<const char*, const char*> expected[] = {
        {"cbox_com", "/dev/ttyUSB1"}, {"edt_own", "+4790000001"}, {"edt_gkh1", "24"}, {"edt_gjh4", "8"}, {"edt_m1", ""},
        {"edt_mm", "9517"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(window_->Model().Text(name), text) << name;
    EXPECT_FALSE(window_->Model().HasUnsavedEdits());

    for (const char* button : {"btn_read", "btn_save"})
        EXPECT_EQ(Choose(button, {}).preselected, QStringList{Path("mor.sf")}) << button;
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
    window_->Model().SetText("edt_own", "42");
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
