/*
 * Starts the program: options that just print are answered first, then the application, its icon
 * and the window are made, and a profile argument is handed to the window before it is shown. The
 * event loop's result becomes the exit code.
 */
#include "frm_mset.h"
#include "program_version.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <cstdio>
#include <string_view>

using namespace kv73;

namespace {

const char* const Help = R"(Usage: kv73config [PROFILE.sf]
Opens the window that writes every setting of a KV73 home safety alarm unit
into the unit over a serial cable and reads them back. With PROFILE.sf the
window starts with that profile loaded.

  -h, --help     show this help and exit
      --version  show the version and exit

kv73ctl does the same from the command line.
)";

// --help and --version answer before any window, so they need no display.
std::optional<std::string> Answer(int argc, char* argv[])
{
    // Skips the program's name; the first match wins, so "--version --help" prints the version.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h")
            return Help;
        if (argument == "--version")
            return VersionText("kv73config");
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<std::string> answer = Answer(argc, argv)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("kv73config"));
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    // The entries are bare names, so filePath puts the directory back in front. All go into one
    // icon, from which Qt picks by size.
    for (const QString& name : icons.entryList())
        icon.addFile(icons.filePath(name));
    QApplication::setWindowIcon(icon);
    // Declared after the application object, which widgets need, and so destroyed before it.
    Tfrm_mset frm_mset;
    if (const std::optional<QString> profile = ProfileArgument(app.arguments()))
        frm_mset.OpenStartProfile(*profile);
    frm_mset.show();
    return app.exec();
}
