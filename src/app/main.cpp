#include "frm_mset.h"
#include "journal.h"
#include "program_version.h"
#include "start_arguments.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kv73;

namespace {

std::vector<std::string> ArgumentsOf(int argc, char* argv[])
{
    return {argv + std::min(argc, 1), argv + argc};
}

std::vector<std::string> ArgumentsOf(const QStringList& arguments)
{
    std::vector<std::string> utf8;
    for (const QString& argument : arguments.mid(1))
        utf8.push_back(argument.toStdString());
    return utf8;
}

int Answer(StartArguments::Action action)
{
    std::fputs(action == StartArguments::Action::Help ? StartHelp : VersionText("kv73config").c_str(), stdout);
    return 0;
}

int Refuse(const std::string& error)
{
    std::fprintf(stderr, "kv73config: %s\nTry 'kv73config --help'.\n", error.c_str());
    return 2;
}

// Without a display Qt gives up in words meant for a packager ("Reinstalling
// the application may fix this problem"); the user reads what is wrong.
QString lastWarning;
void PlainWords(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        lastWarning = message;
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    const QString why = lastWarning.isEmpty() ? message.section(u'\n', 0, 0) : lastWarning;
    std::fprintf(stderr,
                 "kv73config: the window cannot be shown, as no display could be opened (%s). Start kv73config "
                 "in a desktop session, or use kv73ctl on a terminal.\n",
                 why.toLocal8Bit().constData());
    std::_Exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    // --help and --version answer before any window, so they need no display.
    const StartArguments early = ParseStartArguments(ArgumentsOf(argc, argv));
    if (early.action == StartArguments::Action::Help || early.action == StartArguments::Action::Version)
        return Answer(early.action);
    qInstallMessageHandler(PlainWords);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    // Qt has taken out its own options ("-platform offscreen") by now.
    const StartArguments start = ParseStartArguments(ArgumentsOf(QApplication::arguments()));
    switch (start.action) {
    case StartArguments::Action::Refuse:
        return Refuse(start.error);
    case StartArguments::Action::Help:
    case StartArguments::Action::Version:
        return Answer(start.action);
    case StartArguments::Action::OpenWindow:
        break;
    }

    QApplication::setDesktopFileName(QStringLiteral("kv73config"));
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString& name : icons.entryList())
        icon.addFile(icons.filePath(name));
    QApplication::setWindowIcon(icon);
    JournalStart journal = StartJournal();
    Tfrm_mset frm_mset;
    if (journal.journal)
        frm_mset.Model().UseJournal(*journal.journal, "kv73config", ProgramVersion, journal.notices);
    if (start.profile)
        frm_mset.Model().OpenStartProfile(*start.profile);
    frm_mset.show();
    return app.exec();
}
