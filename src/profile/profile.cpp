/*
 * Carries a profile between a form's fields and INI text, with one table tying each setting to its
 * section, key, control and default. Saving gathers the form's texts in table order and writes
 * them into a document, either an existing file's or an empty one. Loading goes the other way in
 * two steps: a read yields a ProfileRead with a value for each row, and LoadProfile puts those
 * values into the form. Between the two, a caller can ask NotAProfile whether to refuse the read
 * or LoadNotice what to tell the user.
 */
#include "profile.h"

#include <algorithm>
#include <vector>

namespace kv73 {

// A row's position is its identity: values[i] of a ProfileRead belongs to row i here. The defaults
// serve reading only; a save writes the form's text even when it is empty.
const std::array<ProfileKey, 54> ProfileKeys = {{
    {"COM", "ComName", "cbox_com", "com1"},
    {"TEL", "own", "edt_own", ""},
    {"TEL", "key1", "edt_key1", ""},
    {"TEL", "key2", "edt_key2", ""},
    {"TEL", "key3", "edt_key3", ""},
    {"TEL", "gsms1", "edt_gsms1", ""},
    {"TEL", "gsms2", "edt_gsms2", ""},
    {"TEL", "gsms3", "edt_gsms3", ""},
    {"TEL", "call1", "edt_call1", ""},
    {"TEL", "call2", "edt_call2", ""},
    {"TEL", "call3", "edt_call3", ""},
    {"TEL", "call4", "edt_call4", ""},
    {"TEL", "call5", "edt_call5", ""},
    {"HFQ", "h1", "edt_h1", ""},
    {"HFQ", "h2", "edt_h2", ""},
    {"HFQ", "h3", "edt_h3", ""},
    {"WDT", "wdt1", "edt_wdt1", ""},
    {"WDT", "wdt2", "edt_wdt2", ""},
    {"WDT", "wdt3", "edt_wdt3", ""},
    {"WDT", "wdt4", "edt_wdt4", ""},
    {"JFQ", "m1", "edt_m1", ""},
    {"JFQ", "m2", "edt_m2", ""},
    {"JFQ", "m3", "edt_m3", ""},
    {"DAC", "d1", "edt_d1", ""},
    {"DAC", "d2", "edt_d2", ""},
    {"DAC", "d3", "edt_d3", ""},
    {"OTH", "r1", "edt_r1", ""},
    {"OTH", "r2", "edt_r2", ""},
    {"SYS", "mm", "edt_mm", "9517"},
    {"SYS", "gkh1", "edt_gkh1", "8"},
    {"SYS", "gkh2", "edt_gkh2", "8"},
    {"SYS", "gkh3", "edt_gkh3", "8"},
    {"SYS", "gkh4", "edt_gkh4", "8"},
    {"SYS", "gkf1", "edt_gkf1", "0"},
    {"SYS", "gkf2", "edt_gkf2", "0"},
    {"SYS", "gkf3", "edt_gkf3", "0"},
    {"SYS", "gkf4", "edt_gkf4", "0"},
    {"SYS", "gjh1", "edt_gjh1", "8"},
    {"SYS", "gjh2", "edt_gjh2", "8"},
    {"SYS", "gjh3", "edt_gjh3", "8"},
    {"SYS", "gjh4", "edt_gjh4", "8"},
    {"SYS", "gjf1", "edt_gjf1", "0"},
    {"SYS", "gjf2", "edt_gjf2", "0"},
    {"SYS", "gjf3", "edt_gjf3", "0"},
    {"SYS", "gjf4", "edt_gjf4", "0"},
    {"SYS", "dsh1", "edt_dsh1", "8"},
    {"SYS", "dsh2", "edt_dsh2", "8"},
    {"SYS", "dsh3", "edt_dsh3", "8"},
    {"SYS", "dsh4", "edt_dsh4", "8"},
    {"SYS", "dsf1", "edt_dsf1", "0"},
    {"SYS", "dsf2", "edt_dsf2", "0"},
    {"SYS", "dsf3", "edt_dsf3", "0"},
    {"SYS", "dsf4", "edt_dsf4", "0"},
    {"SYS", "xjsj", "edt_xjsj", "24"},
}};

namespace {

// The 54 keys with the form's texts, which `texts` holds for the items.
std::array<IniItem, ProfileKeys.size()> ItemsOf(const FormFields& form,
                                                std::array<std::string, ProfileKeys.size()>& texts)
{
    std::array<IniItem, ProfileKeys.size()> items;
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i) {
        // The text is stored in the caller's array first and the item made from that, so texts has
        // to outlive the items.
        texts[i] = form.Text(ProfileKeys[i].control);
        items[i] = {ProfileKeys[i].section, ProfileKeys[i].key, texts[i]};
    }
    return items;
}

// A failure doesn't stop the values from being filled: it travels beside them, so a form can still
// be loaded from the result.
ProfileRead ReadDocument(const IniDocument& document, std::string file, std::optional<Failure> failure)
{
    std::array<IniItem, ProfileKeys.size()> items;
    // The third member, which is the text to write in ItemsOf, is here the default to fall back
    // on.
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i)
        items[i] = {ProfileKeys[i].section, ProfileKeys[i].key, ProfileKeys[i].defaultValue};
    std::vector<IniValue> values = document.Read(items);
    ProfileRead result{std::move(file), std::move(failure), {}};
    // Values come back in the order of the items, which keeps them in step with the table.
    std::ranges::move(values, result.values.begin());
    // Only noted here; NotAProfile is what refuses such a file.
    result.holdsNul = document.Bytes().find('\0') != std::string::npos;
    return result;
}

} // namespace

std::optional<Failure> SaveProfile(const std::string& fileName, const FormFields& form, FileCalls& calls)
{
    std::array<std::string, ProfileKeys.size()> texts;
    const auto items = ItemsOf(form, texts);
    // The edit captures items by reference, and they in turn lean on texts, so both are made
    // before the call and live until it returns. A failure returned by the edit is how a refused
    // text reaches EditIniFile.
    return EditIniFile(
        fileName,
        [&](IniDocument& document) -> std::optional<Failure> {
            // The names are fixed, so only a line break in a text is refused.
            if (!document.Write(items))
                return Failure{FailureCode::LineBreak, {}, fileName};
            return std::nullopt;
        },
        calls);
}

// Starts from an empty document, so the result holds the form's settings alone, whereas
// SaveProfile edits what the file already has. Its failure names no file, there being none.
Result<std::string> ProfileBytes(const FormFields& form)
{
    std::array<std::string, ProfileKeys.size()> texts;
    IniDocument document;
    if (!document.Write(ItemsOf(form, texts)))
        return {{}, Failure{FailureCode::LineBreak, {}, {}}};
    return {document.Bytes(), std::nullopt};
}

ProfileRead ReadProfile(const std::string& fileName, FileCalls& calls)
{
    LoadedIniFile file = LoadIniFile(fileName, calls);
    return ReadDocument(file.document, fileName, std::move(file.failure));
}

// Nothing is opened: name only labels the result, for the failures that NotAProfile makes.
ProfileRead ReadProfileBytes(std::string bytes, std::string name)
{
    return ReadDocument(IniDocument(std::move(bytes)), std::move(name), std::nullopt);
}

// One key out of the 54 is enough.
bool ProfileRead::AnyKey() const
{
    return std::ranges::any_of(values, &ProfileValue::present);
}

// The order matters: a file that couldn't be read may also show no keys, and the read failure is
// the truer reason.
std::optional<Failure> NotAProfile(const ProfileRead& read)
{
    if (read.failure)
        return read.failure;
    if (read.holdsNul)
        return Failure{FailureCode::HoldsNul, {}, read.file};
    if (!read.AnyKey())
        return Failure{FailureCode::NotAProfile, {}, read.file};
    return std::nullopt;
}

// Milder than NotAProfile: a file with a NUL and at least one key gets no notice here, though
// NotAProfile refuses it. nullopt means there is nothing to tell.
std::optional<std::string> LoadNotice(const std::string& shownName, const ProfileRead& read)
{
    const std::string defaults = "; the fields have their defaults.";
    if (read.failure)
        return "Could not read " + shownName + ": " + FailureReason(*read.failure) + defaults;
    if (!read.AnyKey())
        return shownName + " holds none of the profile's settings" + defaults;
    return std::nullopt;
}

// Sets every control in the table, so a setting absent from the file replaces what the field held
// before with the value the read gave it.
void LoadProfile(const ProfileRead& read, FormFields& form)
{
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i)
        form.SetText(ProfileKeys[i].control, read.values[i].text);
}

// The ProfileRead is dropped afterwards, so a failure isn't reported from here; a caller who wants
// a notice calls ReadProfile itself and passes the result on.
void LoadProfile(const std::string& fileName, FormFields& form)
{
    LoadProfile(ReadProfile(fileName), form);
}

} // namespace kv73
