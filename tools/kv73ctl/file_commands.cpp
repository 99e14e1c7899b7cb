/*
 * Runs the commands that need only files. RunFiles reads every file into a Source first, then
 * hands the sources to Show, Diff or Check. Each of these either prints text itself or, with
 * --json, prints nothing and returns its members in the Outcome for the caller to print.
 */
#include "commands.h"

#include "output.h"
#include "settings_view.h"

using namespace kv73;

namespace {

const char* KindName(const Source& source)
{
    return source.kind == Source::Kind::Image ? "image" : "profile";
}

} // namespace

// The caller has read the source already; line.files[0] only supplies its name for the JSON, so it
// must be present with --json.
Outcome Show(const CommandLine& line, const Source& source)
{
    const std::vector<Setting> settings = SettingsOf(source);
    if (line.json) {
        JsonArray list;
        for (const Setting& s : settings)
            list.push_back(
                JsonObject{{"control", Text(s.control)}, {"label", Text(s.label)}, {"value", Text(s.shown)}});
        return {ExitStatus::Success,
                {{"file", line.files[0]}, {"kind", KindName(source)}, {"settings", list}},
                std::nullopt};
    }
    std::vector<std::vector<std::string>> rows = {{"SETTING", "VALUE"}};
    for (const Setting& s : settings)
        rows.push_back({Text(s.label), Text(s.shown)});
    PrintOut(Table(rows));
    return {};
}

Outcome Diff(const CommandLine& line, const Source& a, const Source& b)
{
    const std::vector<Difference> differences = Differences(SettingsOf(a), SettingsOf(b));
    Outcome outcome;
    // A difference is reported through the exit status as well, 5 instead of 0, with or without
    // --json.
    outcome.status = differences.empty() ? ExitStatus::Success : ExitStatus::Differences;
    if (line.json) {
        JsonArray list;
        for (const Difference& d : differences)
            list.push_back(
                JsonObject{{"control", Text(d.control)}, {"label", Text(d.label)}, {"a", Text(d.a)}, {"b", Text(d.b)}});
        outcome.json = {{"a", line.files[0]}, {"b", line.files[1]}, {"differences", list}};
    } else if (!differences.empty()) {
        // The file names head the two value columns. Without differences nothing is printed, not
        // even the headings.
        std::vector<std::vector<std::string>> rows = {{"SETTING", line.files[0], line.files[1]}};
        for (const Difference& d : differences)
            rows.push_back({Text(d.label), Text(d.a), Text(d.b)});
        PrintOut(Table(rows));
    }
    return outcome;
}

namespace {

const char* FindingName(Finding::Kind kind)
{
    switch (kind) {
    case Finding::Kind::Refused:
        return "refused";
    case Finding::Kind::Changed:
        return "changed";
    case Finding::Kind::Missing:
        break;
    }
    return "missing";
}

// Keeps the member in the object when there is no number, so every finding has the same set of
// keys.
JsonValue Optional(const std::optional<int>& value)
{
    return value ? JsonValue(*value) : JsonValue();
}

Outcome Check(const CommandLine& line, const Source& source)
{
    const std::vector<Finding> findings = CheckProfile(source);
    // One refused text is enough for status 6; changed values and missing keys are listed but
    // leave the status at 0.
    const bool refused = std::any_of(findings.begin(), findings.end(),
                                     [](const Finding& f) { return f.kind == Finding::Kind::Refused; });
    Outcome outcome;
    outcome.status = refused ? ExitStatus::Refused : ExitStatus::Success;
    if (line.json) {
        JsonArray list;
        for (const Finding& f : findings)
            list.push_back(JsonObject{{"kind", FindingName(f.kind)},
                                      {"control", Text(f.control)},
                                      {"label", Text(f.label)},
                                      {"limit", Optional(f.limit)},
                                      {"length", Optional(f.length)},
                                      {"text", Text(f.text)}});
        outcome.json = {{"file", line.files[0]}, {"refused", refused}, {"findings", list}};
    } else {
        std::string text;
        for (const Finding& f : findings)
            text += std::string(FindingName(f.kind)) + ": " + Visible(Text(f.text)) + "\n";
        // No findings still gives a line of output, so that an empty result is not mistaken for a
        // check that did not run.
        PrintOut(text.empty() ? "A download writes this profile as it stands.\n" : text);
    }
    return outcome;
}

} // namespace

Outcome RunFiles(const CommandLine& line)
{
    std::vector<Source> sources;
    for (const std::string& file : line.files) {
        // check reads through a function of its own, since it takes a profile only, while show and
        // diff also take a memory image.
        Result<Source> source = line.command == "check" ? ReadProfileSource(file) : ReadSource(file);
        // The first file that fails ends the run before any result is printed; a second one is
        // then not read.
        if (source.failure)
            return Failed(std::move(*source.failure));
        sources.push_back(std::move(source.value));
    }
    // The indexes below rely on CheckedLine, which lets show and check through with exactly one
    // file and diff with two.
    if (line.command == "show")
        return Show(line, sources[0]);
    if (line.command == "diff")
        return Diff(line, sources[0], sources[1]);
    return Check(line, sources[0]);
}
