#include "settings_view.h"

#include "field_rules.h"
#include "form_conversion.h"
#include "memory_map.h"
#include "number.h"
#include "transfer_engine.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace kv73;

namespace {

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The file's bytes when it is an image, by its size; a profile is read once,
// by ReadProfile, whatever its size.
std::optional<Bytes> ImageBytes(const std::string& file)
{
    std::error_code error;
    if (EndsWith(file, ".sf") || std::filesystem::file_size(file, error) != static_cast<std::uintmax_t>(TransferEnd))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    Bytes bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() != static_cast<std::size_t>(TransferEnd))
        return std::nullopt;
    return bytes;
}

Source ImageSource(const Bytes& bytes)
{
    Source source;
    source.kind = Source::Kind::Image;
    ClearImage(source.image);
    std::copy(bytes.begin(), bytes.end(), source.image.begin());
    return source;
}

std::string_view LabelOf(std::string_view control)
{
    const MapField* field = FindField(control);
    return field ? FieldLabel(*field) : PortLabel;
}

// The byte a download stores for a byte field's text: the number's low 8 bits.
std::optional<int> StoredByte(std::string_view text)
{
    const auto number = ParseNumber(text);
    return number ? std::optional<int>(*number & 0xFF) : std::nullopt;
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

void CheckValue(const ProfileKey& key, const ProfileValue& value, const FormFields& loaded,
                std::vector<Finding>& findings)
{
    const std::string label = Quoted(LabelOf(key.control));
    if (!value.present) {
        findings.push_back({Finding::Kind::Missing,
                            label + ": not in the file; the default " + Quoted(key.defaultValue) + " is used."});
        return;
    }
    if (value.unmappable > 0) {
        findings.push_back({Finding::Kind::Changed, label + ": " + std::to_string(value.unmappable)
                                                        + " character(s) with no Windows-1252 byte become \"?\"."});
    }
    const MapField* field = FindField(key.control);
    if (!field || field->kind != FieldKind::Byte)
        return;
    const std::string text = loaded.Text(key.control);
    if (text != value.text)
        findings.push_back(
            {Finding::Kind::Changed, label + ": " + Quoted(value.text) + " becomes " + Quoted(text) + "."});
    const auto number = ParseNumber(text);
    if (number && (*number < 0 || *number > 255))
        findings.push_back({Finding::Kind::Changed,
                            label + ": " + Quoted(text) + " is stored as " + std::to_string(*StoredByte(text)) + "."});
}

} // namespace

std::optional<Source> ReadSource(const std::string& file, std::string& error)
{
    if (const std::optional<Bytes> bytes = ImageBytes(file))
        return ImageSource(*bytes);
    Source source;
    source.read = ReadProfile(file);
    if (source.read.error) {
        error = *source.read.error;
        return std::nullopt;
    }
    LoadProfile(source.read, source.fields);
    return source;
}

std::vector<Setting> SettingsOf(const Source& source)
{
    if (source.kind == Source::Kind::Image)
        return SettingsOfImage(source.image);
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
            if (left.control == right.control && left.stored != right.stored)
                differences.push_back({left.control, left.label, left.shown, right.shown});
        }
    }
    return differences;
}

std::vector<Finding> CheckProfile(const Source& profile)
{
    std::vector<Finding> findings;
    if (const std::optional<Refusal> refusal = DownloadRefusal(profile.fields)) {
        std::size_t at = 0;
        while (at <= refusal->detail.size()) {
            const std::size_t end = std::min(refusal->detail.find('\n', at), refusal->detail.size());
            findings.push_back({Finding::Kind::Refused, refusal->detail.substr(at, end - at)});
            at = end + 1;
        }
    }
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i)
        CheckValue(ProfileKeys[i], profile.read.values[i], profile.fields, findings);
    return findings;
}
