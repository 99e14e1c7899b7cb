// kv73ctl journal: the records that the window and kv73ctl keep of every
// transfer that reached a unit (journal.h), listed, shown, compared and
// purged.
#pragma once

#include "commands.h"

// Holds the help text of the journal command and declares the function that main calls for it. The
// text repeats values that the code fixes, such as the 8 digits of ShortDigest, so the two must
// change together.
inline constexpr const char* JournalSummary =
    "Lists the journal: every download, upload and verify that reached a unit,\n"
    "by kv73ctl or the window, numbered from 1, the oldest, with its local time,\n"
    "port, profile, the requests the unit acknowledged and the first 8 hex digits\n"
    "of its settings' digest. 'show N' prints the settings of record N as show\n"
    "prints a profile; 'diff N M' and 'diff N FILE' compare them as diff does (a\n"
    "word of digits alone is a record number: write ./3 for a file named 3).\n"
    "'purge --before DATE' removes the records made before DATE, 'purge --all'\n"
    "every record; either prints how many it removed.\n"
    "\n"
    "The journal is the folder $XDG_STATE_HOME/kv73config/journal, by default\n"
    "~/.local/state/kv73config/journal (on Windows %LOCALAPPDATA%\\KV73\\journal).\n"
    "Records older than keepDays days are removed whenever the window, a transfer\n"
    "or this command starts: 180 unless [journal] keepDays=DAYS in\n"
    "~/.config/kv73config/kv73config.ini ($XDG_CONFIG_HOME/kv73config/) says otherwise.";

// Expects the command's words in line.files: none for the listing, otherwise show, diff or purge
// first. A failure is returned in the Outcome and not printed here.
Outcome RunJournal(const CommandLine& line);
