/*
 * Starts the configuration program: the command line is parsed first, and help, version and errors
 * are answered in a box before any journal or window is made; otherwise the form is given the
 * journal, opens the start profile and runs until its loop ends.
 */
#include "journal.h"
#include "program_version.h"
#include "start_arguments.h"
#include "win_boxes.h"
#include "win_frm_mset.h"
#include "windows1252.h"

#include <windows.h>

using namespace kv73;

namespace {

// A program without a console answers in a box.
int Answer(const std::string& text, int exitCode)
{
    ShowInformationBox(nullptr, Utf8ToUtf16(text));
    return exitCode;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    const StartArguments start = ParseStartArguments(CommandLineArguments());
    switch (start.action) {
    case StartArguments::Action::Help:
        return Answer(StartHelp, 0);
    case StartArguments::Action::Version:
        return Answer(VersionText("kv73config"), 0);
    case StartArguments::Action::Refuse:
        return Answer("kv73config: " + start.error + "\nTry 'kv73config --help'.\n", 2);
    case StartArguments::Action::OpenWindow:
        break;
    }
    // Made before frm_mset, so it is destroyed after it and outlives the model that is handed the
    // journal.
    JournalStart journal = StartJournal();
    Tfrm_mset frm_mset;
    if (journal.journal)
        frm_mset.Model().UseJournal(*journal.journal, "kv73config", ProgramVersion, journal.notices);
    if (start.profile)
        frm_mset.Model().OpenStartProfile(*start.profile);
    frm_mset.Display(showCommand);
    return frm_mset.Run();
}
