/*
 * Runs a command on one or more units at the same time and gathers one outcome. RunUnits reads the
 * profile, checks it and the output files, and only then lets RunJobs start a job for each port on
 * one event loop. When the jobs have finished, each unit in turn is compared or saved by Complete
 * and recorded in the journal. The Unit entries carry the results from step to step, and the
 * report, as JSON or as a table, is made from them at the end.
 */
#include "commands.h"

#include "ini_file.h"
#include "output.h"
#include "platform.h"
#include "progress_board.h"
#include "settings_view.h"
#include "transfer_engine.h"
#include "unit_job.h"
#include "unit_record.h"
#include "windows1252.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <memory>

using namespace kv73;

namespace {

// One port's job and what came of it. The job is held by pointer, so its address stays the same
// when the vector of units grows or moves its entries.
struct Unit {
    std::unique_ptr<UnitJob> job;
    // A copy of the job's result, which Complete and RunUnits then change; the job keeps its own.
    UnitResult result;
    std::vector<Difference> differences;
    std::vector<std::string> saved; // files written
};

std::vector<Direction> StepsOf(const CommandLine& line)
{
    // A verified download reads the unit back after writing it. The other commands just read.
    if (line.command == "download")
        return line.verify ? std::vector{Direction::Download, Direction::Upload} : std::vector{Direction::Download};
    return {Direction::Upload};
}

// OUT.sf stays OUT.sf for one port; with several, port "ttyUSB0" makes it
// OUT-ttyUSB0.sf and port "/dev/ttyUSB0" OUT-dev_ttyUSB0.sf.
std::string FileFor(const std::string& file, const std::string& port, bool severalPorts)
{
    if (!severalPorts || file.empty())
        return file;
    // Leading slashes are dropped, so that "/dev/ttyUSB0" does not begin with "_". A port of
    // nothing but slashes leaves an empty name, as min turns npos into the size.
    std::string name = port.substr(std::min(port.find_first_not_of('/'), port.size()));
    for (char& c : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // of a UTF-8 letter can have.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            c = '_';
    }
    // The names are UTF-8 on every system.
    const std::filesystem::path path(std::u8string(file.begin(), file.end()));
    // The port goes before the last extension and the directory is kept: "dir/a.b.sf" for COM3
    // becomes "dir/a.b-COM3.sf".
    const std::u8string named = (path.parent_path()
                                 / (path.stem().u8string() + u8"-" + std::u8string(name.begin(), name.end())
                                    + path.extension().u8string()))
                                    .u8string();
    return {named.begin(), named.end()};
}

// Every file the run would write, checked before any port opens, so that no
// unit is read for a file that cannot take what it holds.
std::optional<Failure> UnwritableOutput(const CommandLine& line)
{
    for (const std::string& port : line.ports) {
        for (const std::string* option : {&line.output, &line.image}) {
            const std::string file = FileFor(*option, port, line.ports.size() > 1);
            // An empty name means that the option was not given, and standard output has no file
            // to check.
            if (file.empty() || file == StandardStream)
                continue;
            if (std::optional<Failure> failure = CheckSaveTarget(file))
                return failure;
        }
    }
    return std::nullopt;
}

std::string_view ImageBytes(const SettingsImage& image)
{
    // A view, not a copy: it is good only as long as the image. It ends at TransferEnd, so a saved
    // file has the very size by which ReadSource knows an image.
    return {reinterpret_cast<const char*>(image.data()), static_cast<std::size_t>(TransferEnd)};
}

// A profile or an image saved to its file, or written to standard output.
std::optional<Failure> Save(const std::string& file, std::string_view bytes)
{
    return file == StandardStream ? WriteOut(bytes) : SaveFile(file, bytes);
}

std::optional<Failure> SaveProfileTo(const std::string& file, const FieldTexts& fields)
{
    if (file != StandardStream)
        return SaveProfile(file, fields);
    const Result<std::string> bytes = ProfileBytes(fields);
    return bytes.failure ? bytes.failure : Save(file, bytes.value);
}

void Fail(Unit& unit, ExitStatus status, const std::string& message)
{
    unit.result.status = status;
    unit.result.message = message;
}

void FailToSave(Unit& unit, const std::string& file, const Failure& failure)
{
    // Standard output is given as StandardStream, which is no name to show, so the failure's own
    // subject is used.
    const std::string name = file == StandardStream ? failure.subject : file;
    Fail(unit, ExitStatus::BadInput, name + " cannot be saved: " + FailureReason(failure));
}

// What a finished job leaves to do: compare, or save.
void Complete(const CommandLine& line, const FieldTexts& profile, Unit& unit, bool severalPorts)
{
    // Must come first, as it replaces the whole result. A job that failed, or that read no image
    // back, has nothing to compare or save and keeps its own status and message.
    unit.result = unit.job->Result();
    if (unit.result.status != ExitStatus::Success || !unit.result.image)
        return;
    if (line.command != "upload") {
        // The profile is the first side, so `a` of a difference is the profile's value and `b` the
        // unit's, as UnitJson and Summary label them.
        unit.differences = Differences(SettingsOfFields(profile), SettingsOfImage(*unit.result.image));
        if (!unit.differences.empty())
            Fail(unit, ExitStatus::Differences,
                 std::to_string(unit.differences.size()) + " setting(s) in the unit differ from the profile");
        else
            unit.result.message = "The unit holds every setting of the profile";
        return;
    }
    // The profile is saved before the image. If the image then fails, the unit counts as failed,
    // but the profile stays in `saved` because it was written.
    const std::string profileFile = FileFor(line.output, unit.job->Port(), severalPorts);
    if (!profileFile.empty()) {
        if (const std::optional<Failure> failure = SaveProfileTo(profileFile, unit.result.fields))
            return FailToSave(unit, profileFile, *failure);
        unit.saved.push_back(profileFile);
    }
    const std::string imageFile = FileFor(line.image, unit.job->Port(), severalPorts);
    if (!imageFile.empty()) {
        if (const std::optional<Failure> failure = Save(imageFile, ImageBytes(*unit.result.image)))
            return FailToSave(unit, imageFile, *failure);
        unit.saved.push_back(imageFile);
    }
}

// A verify's upload was compared when the job read the unit whole.
Comparison ComparisonOf(const CommandLine& line, const Unit& unit)
{
    if (line.command == "upload")
        return {};
    // No list means that the unit was not read back; an empty list means that it was read and
    // nothing differed.
    Comparison comparison{true, std::nullopt};
    if (unit.result.image) {
        comparison.differing.emplace();
        for (const Difference& d : unit.differences)
            comparison.differing->emplace_back(d.label);
    }
    return comparison;
}

// Returns what stopped the jobs from outside, if anything did.
std::optional<StopCause> RunJobs(std::vector<Unit>& units)
{
    // Plain pointers into the units, which own the jobs.
    std::vector<UnitJob*> jobs;
    for (Unit& unit : units)
        jobs.push_back(unit.job.get());
    ProgressBoard board(jobs, EscapeCodesAllowed());
    const auto allFinished = [&] { return std::ranges::all_of(jobs, &UnitJob::Finished); };
    std::optional<StopCause> stoppedBy;
    // The loop is not ended here: it runs on until the interrupted jobs have told their end
    // through `ended`, so that none is left half stopped.
    EventLoop loop([&](StopCause cause) {
        stoppedBy = cause;
        for (UnitJob* job : jobs)
            job->Interrupt();
    });
    // Set before any job starts, so that a job which ends within Start is heard as well.
    for (UnitJob* job : jobs) {
        job->changed = [&] { board.Update(); };
        job->ended = [&] {
            if (allFinished())
                loop.Quit();
        };
    }
    for (UnitJob* job : jobs)
        job->Start();
    // When the jobs all end within Start, Quit has been called before Run and would be lost, as
    // Run begins afresh. The loop would then wait with nothing left to end it.
    if (!allFinished())
        loop.Run();
    // The callbacks refer to the board, the loop and other locals of this function, while the jobs
    // live on in the units.
    for (UnitJob* job : jobs)
        job->changed = job->ended = nullptr;
    return stoppedBy;
}

JsonArray JournalJson(const std::vector<JournalNote>& notes)
{
    JsonArray list;
    for (const JournalNote& note : notes) {
        // A note carries either the error or the file that was written, never both.
        JsonObject object{{"direction", std::string(DirectionName(note.direction))}};
        if (note.failure)
            object["error"] = FailureText(*note.failure);
        else
            object["file"] = note.file;
        list.push_back(std::move(object));
    }
    return list;
}

JsonObject UnitJson(const Unit& unit)
{
    JsonArray differences;
    // The texts of a difference are Windows-1252 and are converted here; the other strings go in
    // as they are.
    for (const Difference& d : unit.differences)
        differences.push_back(JsonObject{
            {"control", Text(d.control)}, {"label", Text(d.label)}, {"profile", Text(d.a)}, {"unit", Text(d.b)}});
    JsonArray saved;
    for (const std::string& file : unit.saved)
        saved.push_back(file);
    return {{"port", unit.job->Port()},
            {"result", ExitStatusName(unit.result.status)},
            {"exitStatus", static_cast<int>(unit.result.status)},
            {"message", unit.result.message},
            {"detail", unit.result.detail},
            {"seconds", unit.result.seconds},
            {"done", unit.job->State().done},
            {"total", unit.job->State().total},
            {"differences", differences},
            {"saved", saved},
            {"journal", JournalJson(unit.result.journal)}};
}

// Seconds with one decimal, as printf's "%.1f" gives them.
std::string Seconds(double seconds)
{
    char buffer[32];
    // to_chars uses a point whatever the locale and writes no closing zero, so the string is built
    // from the end it returns: 12.34 gives "12.3".
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 1).ptr;
    return {buffer, end};
}

std::string Summary(const std::vector<Unit>& units)
{
    std::vector<std::vector<std::string>> rows = {{"PORT", "RESULT", "SECONDS", "MESSAGE"}};
    for (const Unit& unit : units)
        rows.push_back(
            {unit.job->Port(), ExitStatusName(unit.result.status), Seconds(unit.result.seconds), unit.result.message});
    std::string text = Table(rows);
    for (const Unit& unit : units) {
        // A detail gets its line break here, while Table below ends its last row itself.
        if (!unit.result.detail.empty())
            text += "\n" + Visible(unit.job->Port()) + ":\n" + unit.result.detail + "\n";
        if (unit.differences.empty())
            continue;
        std::vector<std::vector<std::string>> diff = {{"SETTING", "PROFILE", "UNIT"}};
        for (const Difference& d : unit.differences)
            diff.push_back({Text(d.label), Text(d.a), Text(d.b)});
        text += "\n" + Visible(unit.job->Port()) + ":\n" + Table(diff);
    }
    return text;
}

ExitStatus Overall(const std::vector<Unit>& units)
{
    // The first failure in the order of the ports decides, not the gravest: success, differences,
    // interrupted gives differences.
    for (const Unit& unit : units) {
        if (unit.result.status != ExitStatus::Success)
            return unit.result.status;
    }
    return ExitStatus::Success;
}

} // namespace

Outcome RunUnits(const CommandLine& line)
{
    FieldTexts profile;
    // Without a file the profile stays as constructed.
    if (!line.files.empty()) {
        const std::string& file = line.files.front();
        Result<Source> source = ReadProfileSource(file);
        if (source.failure)
            return Failed(std::move(*source.failure));
        profile = source.value.fields;
        const std::optional<Refusal> refusal = DownloadRefusal(profile);
        // Only a download is stopped by a refusal, since it would write the texts; a comparison
        // with such a profile still goes ahead.
        if (line.command == "download" && refusal)
            return Failed({FailureCode::Refused, Cp1252ToUtf8(refusal->line), file}, Cp1252ToUtf8(refusal->detail));
    }
    if (std::optional<Failure> failure = UnwritableOutput(line))
        return FailedToWrite(std::move(*failure));

    UnitJournal journal;
    std::vector<Unit> units;
    for (const std::string& port : line.ports)
        units.push_back(
            {std::make_unique<UnitJob>(port, profile, StepsOf(line), line.waitSeconds, line.maxSeconds), {}, {}, {}});
    // Returns once the jobs have finished, so the results read below no longer change.
    const std::optional<StopCause> stoppedBy = RunJobs(units);
    for (Unit& unit : units) {
        Complete(line, profile, unit, units.size() > 1);
        // The job knows only that it was interrupted. The cause seen by the event loop gives the
        // exit status, with a plain interrupt when none was noted.
        if (unit.result.status == ExitStatus::Interrupted)
            unit.result.status = StoppedBy(stoppedBy.value_or(StopCause::Interrupt));
        // Recorded after Complete, because ComparisonOf reads the image and the differences that
        // it fills in.
        unit.result.journal = journal.Record(unit.job->Port(), line.files.empty() ? std::string() : line.files.front(),
                                             unit.result.ended, ComparisonOf(line, unit));
        PrintError(NotRecordedLines(unit.job->Port(), unit.result.journal));
    }

    Outcome outcome;
    // Taken after the loop, when saving, comparing and the cause of a stop have settled each
    // status.
    outcome.status = Overall(units);
    if (line.json) {
        JsonArray list;
        for (const Unit& unit : units)
            list.push_back(UnitJson(unit));
        outcome.json = {{"units", list}};
    } else if (line.output == StandardStream || line.image == StandardStream) {
        // Standard output holds the file.
        PrintError(Summary(units));
    } else {
        PrintOut(Summary(units));
    }
    return outcome;
}
