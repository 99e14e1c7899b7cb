/*
 * Reads a profile or a memory image into a Source and turns that into lists of settings to show,
 * compare or check. The size in bytes decides between the two kinds. Both kinds end as Setting
 * entries with the same control names and with bytes written as decimal numbers, which is what
 * lets Differences set a profile against a unit's memory. CheckProfile works from both halves of a
 * profile's Source: the keys as the file holds them and the fields as loaded.
 */
#include "settings_view.h"

#include "field_rules.h"
#include "form_conversion.h"
#include "memory_map.h"
#include "number.h"
#include "transfer_engine.h"
#include "windows1252.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

using namespace kv73;

namespace {

// The file's bytes when it is an image, by its size; a profile is read once,
// by ReadProfile, whatever its size.
std::optional<Bytes> ImageBytes(const std::string& file)
{
    // When the size can't be had, file_size returns the largest uintmax_t, which is not
    // TransferEnd. A file that doesn't exist thus goes on to ReadProfile instead of failing here.
    std::error_code error;
    if (std::filesystem::file_size(file, error) != static_cast<std::uintmax_t>(TransferEnd))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    Bytes bytes(std::istreambuf_iterator<char>(in), {});
    // Measured again on what was read, since the file may fail to open or change its size after
    // the first look.
    if (bytes.size() != static_cast<std::size_t>(TransferEnd))
        return std::nullopt;
    return bytes;
}

Source ImageSource(const Bytes& bytes)
{
    Source source;
    source.kind = Source::Kind::Image;
    // The copy fills just the start of the image, so the rest must be set beforehand.
    ClearImage(source.image);
    std::copy(bytes.begin(), bytes.end(), source.image.begin());
    return source;
}

std::string_view LabelOf(std::string_view control)
{
    // A control with no field in the memory map is taken to be the port name, which a profile has
    // and the unit's memory does not.
    const MapField* field = FindField(control);
    return field ? FieldLabel(*field) : PortLabel;
}

// The byte a download stores for a byte field's text: the number's low 8 bits.
std::optional<int> StoredByte(std::string_view text)
{
    // 300 gives 44 and -1 gives 255. Text that is no number gives none, and the caller decides
    // what stands in its place.
    const auto number = ParseNumber(text);
    return number ? std::optional<int>(*number & 0xFF) : std::nullopt;
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// A finding on a control, with its field's limit and the length of `text`.
Finding FindingOn(std::string_view control, Finding::Kind kind, std::string text,
                  std::optional<std::string_view> fileText)
{
    // The finding keeps `control` as a view, so its characters must outlive the findings; the
    // callers pass the names held in the key and field tables. Of `fileText` only the length is
    // kept.
    const MapField* field = FindField(control);
    std::optional<int> limit;
    if (field)
        limit = field->kind == FieldKind::Text ? field->width : field->upperBound;
    std::optional<int> length;
    if (fileText)
        length = static_cast<int>(fileText->size());
    return {kind, std::move(text), control, LabelOf(control), limit, length};
}

void CheckValue(const ProfileKey& key, const ProfileValue& value, const FormFields& loaded,
                std::vector<Finding>& findings)
{
    const std::string label = Quoted(LabelOf(key.control));
    const auto add = [&](Finding::Kind kind, std::string text, std::optional<std::string_view> fileText) {
        findings.push_back(FindingOn(key.control, kind, label + ": " + text, fileText));
    };
    // A missing key has no text of its own to compare, so the checks below are left out and no
    // length is given.
    if (!value.present) {
        add(Finding::Kind::Missing, "not in the file; the default " + Quoted(key.defaultValue) + " is used.",
            std::nullopt);
        return;
    }
    // Null for the port name, which takes part in the check for lost characters but not in the
    // number checks.
    const MapField* field = FindField(key.control);
    // A text's lost character is a refusal, listed with the others.
    if (value.unmappable > 0 && (!field || field->kind != FieldKind::Text)) {
        add(Finding::Kind::Changed,
            std::to_string(value.unmappable) + " character(s) with no Windows-1252 byte become \"?\".", value.text);
    }
    if (!field || field->kind != FieldKind::Byte)
        return;
    // The text after loading, set against the file's own: where they differ, loading has changed
    // the value.
    const std::string text = loaded.Text(key.control);
    if (text != value.text)
        add(Finding::Kind::Changed, Quoted(value.text) + " becomes " + Quoted(text) + ".", value.text);
    // Tests the loaded text, not the file's, so one key can give two findings. A loaded 300 is
    // reported as stored as 44.
    const auto number = ParseNumber(text);
    if (number && (*number < 0 || *number > 255))
        add(Finding::Kind::Changed, Quoted(text) + " is stored as " + std::to_string(*StoredByte(text)) + ".",
            value.text);
}

std::string StandardInput()
{
    // Stream buffer iterators keep the white space that formatted reading would skip.
    return {std::istreambuf_iterator<char>(std::cin), {}};
}

} // namespace

Source ProfileSourceOf(std::string bytes, std::string name)
{
    Source source;
    source.read = ReadProfileBytes(std::move(bytes), std::move(name));
    LoadProfile(source.read, source.fields);
    return source;
}

Result<Source> ReadSource(const std::string& file)
{
    // Standard input can't be read a second time, so its size is judged on the bytes already in
    // memory and the same bytes are then used.
    if (file == "-") {
        std::string bytes = StandardInput();
        if (bytes.size() == static_cast<std::size_t>(TransferEnd))
            return {ImageSource(Bytes(bytes.begin(), bytes.end())), std::nullopt};
        return {ProfileSourceOf(std::move(bytes), file), std::nullopt};
    }
    if (const std::optional<Bytes> bytes = ImageBytes(file))
        return {ImageSource(*bytes), std::nullopt};
    Source source;
    source.read = ReadProfile(file);
    if (std::optional<Failure> failure = NotAProfile(source.read))
        return {{}, std::move(failure)};
    LoadProfile(source.read, source.fields);
    // ProfileKeys and the values read run in parallel: index i is the same key in both. The loss
    // has to be looked for in the UTF-8 text, since the converted text shows just a "?" that the
    // file might also have held.
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i) {
        if (const std::optional<char32_t> lost = FirstUnmappable(source.read.values[i].utf8))
            source.fields.MarkLost(ProfileKeys[i].control, *lost);
    }
    return {std::move(source), std::nullopt};
}

Result<Source> ReadProfileSource(const std::string& file)
{
    Result<Source> read = ReadSource(file);
    // A failure to read is passed on as it is; its empty Source has the kind Profile and says
    // nothing about the file.
    if (!read.failure && read.value.kind != Source::Kind::Profile)
        return {{}, Failure{FailureCode::TakenAsImage, {}, file}};
    return read;
}

std::vector<Setting> SettingsOf(const Source& source)
{
    if (source.kind == Source::Kind::Image)
        return SettingsOfImage(source.image);
    // The port name stands first and has no counterpart in an image's list, so Differences passes
    // over it there.
    const std::string port = source.fields.Text(PortControl);
    std::vector<Setting> settings{{PortControl, PortLabel, port, port}};
    for (Setting& s : SettingsOfFields(source.fields))
        settings.push_back(std::move(s));
    return settings;
}

std::vector<Setting> SettingsOfFields(const FormFields& fields)
{
    std::vector<Setting> settings;
    for (const MapField& field : MemoryMap) {
        const std::string text = fields.Text(field.control);
        // A byte field with "300" is shown as "300" and stored as "44". Text that is no number
        // stands as its own stored value, as a text field's does.
        const auto byte = field.kind == FieldKind::Byte ? StoredByte(text) : std::nullopt;
        settings.push_back({field.control, FieldLabel(field), text, byte ? std::to_string(*byte) : text});
    }
    return settings;
}

std::vector<Setting> SettingsOfImage(const SettingsImage& image)
{
    std::vector<Setting> settings;
    for (const MapField& field : MemoryMap) {
        const std::string value = field.kind == FieldKind::Text ? GetText(image, field.offset, field.width)
                                                                : std::to_string(GetByte(image, field.offset));
        settings.push_back({field.control, FieldLabel(field), value, value});
    }
    return settings;
}

std::vector<Difference> Differences(const std::vector<Setting>& a, const std::vector<Setting>& b)
{
    std::vector<Difference> differences;
    for (const Setting& left : a) {
        for (const Setting& right : b) {
            // Compares what is stored, not what is shown: a profile's "300" equals a unit's 44.
            // The result follows the order of `a`, and a control found on one side only is left
            // out.
            if (left.control == right.control && left.stored != right.stored)
                differences.push_back({left.control, left.label, left.shown, right.shown});
        }
    }
    return differences;
}

std::vector<Finding> CheckProfile(const Source& profile)
{
    std::vector<Finding> findings;
    // One line of the refusal's detail for each field refused, in the same order.
    if (const std::optional<Refusal> refusal = DownloadRefusal(profile.fields)) {
        // `at` is the start of the current field's line in the detail. The last line has no line
        // break after it, so its end is the size. RefusedTexts must give no more fields than the
        // detail has lines, or `at` passes the end and substr throws.
        std::size_t at = 0;
        for (const auto& [field, reason, character] : RefusedTexts(profile.fields)) {
            const std::size_t end = std::min(refusal->detail.find('\n', at), refusal->detail.size());
            findings.push_back(FindingOn(field->control, Finding::Kind::Refused, refusal->detail.substr(at, end - at),
                                         profile.fields.Text(field->control)));
            at = end + 1;
        }
    }
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i)
        CheckValue(ProfileKeys[i], profile.read.values[i], profile.fields, findings);
    return findings;
}
