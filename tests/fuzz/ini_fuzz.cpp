// Any bytes as an INI document, and keys written into it, in memory and
// through the file layer. Invariants:
// - reading never crashes or hangs, one read of many keys gives what a read
//   of each gives, and each agrees with a reader of the rules written here;
//   a missing key gives the default without its trailing blanks;
// - a write is refused exactly when its key would not read back (a line
//   break, "]" in the section, "=" in the key, blanks around a name, a key
//   line that would read as a header), and a refused write changes nothing;
// - after a write the key reads as the value does by the read rules (blanks
//   at both ends dropped, then one pair of quotes), and every other key
//   reads as before;
// - writing the same key again changes nothing, and a write of several
//   keys gives the bytes of writing them one after another;
// - the same through EditIniFile and ReadIniString on a file, and through
//   SaveProfile and ReadProfile: a saved field reads back by the read rules.

#include "blank.h"
#include "fuzz_files.h"
#include "fuzz_support.h"
#include "raw_form.h"

#include "ini_document.h"
#include "ini_file.h"
#include "profile.h"
#include "windows1252.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace kv73;

namespace {

struct Key {
    std::string section, key;
};

struct Item {
    std::string section, key, value;
    IniItem Call() const { return {section, key, value}; }
};

std::string Lower(std::string s)
{
    for (char& c : s)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
}

bool SameKey(const Key& a, const Item& b)
{
    return Lower(a.section) == Lower(b.section) && Lower(a.key) == Lower(b.key);
}

// The keys that stand in a document under a header, found by a scan of its
// lines written here, in the texts of the calls. It need not agree with the
// document on every odd line: the keys only serve as names to read.
// The line that starts at `at`, which moves past its end: CR LF, LF or a lone CR.
std::string_view NextLine(const std::string& bytes, std::size_t& at)
{
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos)
        end = bytes.size();
    const std::string_view line = std::string_view(bytes).substr(at, end - at);
    at = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    return line;
}

std::vector<Key> KeysIn(const std::string& bytes, bool utf8)
{
    std::vector<Key> keys;
    std::optional<std::string> section;
    const auto calls = [&](std::string_view name) { return utf8 ? Utf8ToCp1252(name) : std::string(name); };
    std::size_t at = utf8 ? 3 : 0;
    while (at < bytes.size() && keys.size() < 24) {
        const std::string_view line = NextLine(bytes, at);
        const std::string_view left = TrimLineSpace(line);
        if (left.starts_with('[') && left.find(']') != std::string_view::npos) {
            section = calls(TrimLineSpace(left.substr(1, left.find(']') - 1)));
            continue;
        }
        if (const std::size_t equals = line.find('='); section && equals != std::string_view::npos)
            keys.push_back({*section, calls(TrimLineSpace(line.substr(0, equals)))});
    }
    return keys;
}

// A key's value as the rules of IniDocument's header give it, found by a
// reader written here: lines end in CR LF, LF or a lone CR; a header's first
// non-blank byte is "[" and it holds a "]"; any other line with a "=" is a
// key; names compare trimmed and in any ASCII letter case, and only the first
// occurrence of a section, and of a key within it, counts.
std::optional<std::string> ReferenceRead(const std::string& bytes, const Key& wanted)
{
    const bool utf8 = bytes.starts_with("\xEF\xBB\xBF");
    const auto calls = [&](std::string_view text) { return utf8 ? Utf8ToCp1252(text) : std::string(text); };
    std::vector<std::string> sectionsSeen;
    bool inWanted = false;
    std::size_t at = utf8 ? 3 : 0;
    while (at < bytes.size()) {
        const std::string_view line = NextLine(bytes, at);
        const std::string_view left = TrimLineSpace(line);
        if (left.starts_with('[') && left.find(']') != std::string_view::npos) {
            const std::string name = Lower(calls(TrimLineSpace(left.substr(1, left.find(']') - 1))));
            const bool seen = std::find(sectionsSeen.begin(), sectionsSeen.end(), name) != sectionsSeen.end();
            sectionsSeen.push_back(name);
            inWanted = !seen && name == Lower(wanted.section);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inWanted || equals == std::string_view::npos)
            continue;
        if (Lower(calls(TrimLineSpace(line.substr(0, equals)))) == Lower(wanted.key))
            return calls(fuzz::AsRead(line.substr(equals + 1)));
    }
    return std::nullopt;
}

bool Refused(const Item& item)
{
    const auto hasBreak = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    const auto blankAround = [](const std::string& s) {
        return !s.empty() && (IsLineSpaceByte(s.front()) || IsLineSpaceByte(s.back()));
    };
    const std::string line = item.key + "=" + item.value;
    return hasBreak(item.section) || hasBreak(item.key) || hasBreak(item.value)
           || item.section.find(']') != std::string::npos || blankAround(item.section)
           || item.key.find('=') != std::string::npos || blankAround(item.key)
           || (item.key.starts_with('[') && line.find(']') != std::string::npos);
}

constexpr std::string_view Default = "\x01"
                                     "default \t";
constexpr std::string_view DefaultAsRead = "\x01"
                                           "default";

// Every key's value, one read for all, checked against a read of each.
std::vector<IniValue> ReadAll(const IniDocument& document, const std::vector<Key>& keys)
{
    std::vector<IniItem> items;
    for (const Key& key : keys)
        items.push_back({key.section, key.key, Default});
    const std::vector<IniValue> values = document.Read(items);
    FUZZ_CHECK(values.size() == keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        FUZZ_CHECK(values[i].text == document.Read(keys[i].section, keys[i].key, Default));
        const std::optional<std::string> expected = ReferenceRead(document.Bytes(), keys[i]);
        FUZZ_CHECK_DETAIL(values[i].present == expected.has_value()
                              && values[i].text == expected.value_or(std::string(DefaultAsRead)),
                          "key [" + keys[i].section + "] " + keys[i].key + ": \"" + values[i].text + "\", document "
                              + fuzz::Hex(document.Bytes()));
    }
    return values;
}

Item TakeItem(fuzz::Input& input, const std::vector<Key>& keys)
{
    Item item;
    const std::uint8_t from = input.U8();
    if (from < 0xA0 && !keys.empty()) {
        const Key& key = keys[from % keys.size()];
        item.section = key.section;
        item.key = key.key;
    } else {
        item.section = input.Text(8);
        item.key = input.Text(8);
    }
    item.value = input.Text(48);
    return item;
}

// The file layer: the document in a file, the key written by EditIniFile.
void CheckFile(const std::string& original, const Item& item, bool missing)
{
    const std::filesystem::path path = fuzz::Folder() / "document.ini";
    const std::string name = path.string();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (!missing)
        fuzz::PutFile(path, original);

    fuzz::NoSyncCalls calls;
    const std::optional<Failure> failure = EditIniFile(
        name,
        [&](IniDocument& document) -> std::optional<Failure> {
            FUZZ_CHECK(document.Bytes() == (missing ? std::string() : original));
            if (!document.Write(item.section, item.key, item.value))
                return Failure{FailureCode::LineBreak, {}, {}};
            return std::nullopt;
        },
        calls);
    FUZZ_CHECK_DETAIL(failure.has_value() == Refused(item), failure ? FailureText(*failure) : "");
    if (failure) {
        FUZZ_CHECK(std::filesystem::exists(path) == !missing);
        if (!missing)
            FUZZ_CHECK(fuzz::FileBytes(path) == original);
        return;
    }
    IniDocument written(missing ? std::string() : original);
    FUZZ_CHECK(written.Write(item.section, item.key, item.value));
    FUZZ_CHECK(std::filesystem::exists(path));
    FUZZ_CHECK(fuzz::FileBytes(path) == written.Bytes());
    FUZZ_CHECK(ReadIniString(name, item.section, item.key, Default) == fuzz::AsRead(item.value));
}

// A profile saved over the document with one field from the input: every
// field reads back by the read rules, and the file reads as a document does.
void CheckProfile(const std::string& original, std::size_t field, const std::string& value)
{
    const std::filesystem::path path = fuzz::Folder() / "profile.sf";
    const std::string name = path.string();
    fuzz::PutFile(path, original);

    const ProfileRead before = ReadProfile(name);
    FUZZ_CHECK(!before.failure);
    std::vector<IniItem> items;
    for (const ProfileKey& key : ProfileKeys)
        items.push_back({key.section, key.key, key.defaultValue});
    const std::vector<IniValue> inMemory = IniDocument(original).Read(items);
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i) {
        FUZZ_CHECK(before.values[i].text == inMemory[i].text);
        FUZZ_CHECK(before.values[i].present == inMemory[i].present);
    }

    fuzz::RawForm form;
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i)
        form.SetText(ProfileKeys[i].control, i == field ? value : before.values[i].text);
    fuzz::NoSyncCalls calls;
    const std::optional<Failure> failure = SaveProfile(name, form, calls);
    FUZZ_CHECK(failure.has_value() == (value.find_first_of("\r\n") != std::string::npos));
    if (failure) {
        FUZZ_CHECK(fuzz::FileBytes(path) == original);
        return;
    }
    const ProfileRead after = ReadProfile(name);
    FUZZ_CHECK(!after.failure);
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i) {
        FUZZ_CHECK_DETAIL(after.values[i].present, std::string(ProfileKeys[i].key));
        FUZZ_CHECK_DETAIL(after.values[i].text == fuzz::AsRead(form.Text(ProfileKeys[i].control)),
                          std::string(ProfileKeys[i].key));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t flags = input.U8();
    // The document is the input's tail, so that the items' parts come first.
    const std::size_t itemBytes = input.U8();
    fuzz::Input items(data + 2, std::min(itemBytes, input.Left()));
    input.Bytes(itemBytes);
    const std::string original = input.Rest();

    const IniDocument document(original);
    std::vector<Key> keys = KeysIn(original, document.Utf8());
    const Item a = TakeItem(items, keys);
    const Item b = TakeItem(items, keys);
    const Item c{a.section, a.key, items.Text(48)};
    keys.push_back({a.section, a.key});
    keys.push_back({b.section, b.key});
    const std::vector<IniValue> before = ReadAll(document, keys);

    // One key written.
    IniDocument written = document;
    const bool accepted = written.Write(a.section, a.key, a.value);
    FUZZ_CHECK(accepted == !Refused(a));
    FUZZ_CHECK(written.Utf8() == document.Utf8());
    if (!accepted) {
        FUZZ_CHECK(written.Bytes() == original && !written.Changed());
    } else {
        FUZZ_CHECK_DETAIL(written.Read(a.section, a.key, Default) == fuzz::AsRead(a.value),
                          "document " + fuzz::Hex(written.Bytes()));
        const std::vector<IniValue> after = ReadAll(written, keys);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (SameKey(keys[i], a))
                continue;
            FUZZ_CHECK_DETAIL(after[i].text == before[i].text && after[i].present == before[i].present,
                              "key [" + keys[i].section + "] " + keys[i].key + ", document "
                                  + fuzz::Hex(written.Bytes()));
        }
        IniDocument again = written;
        FUZZ_CHECK(again.Write(a.section, a.key, a.value));
        FUZZ_CHECK(again.Bytes() == written.Bytes());
    }

    // Three keys in one write, the last over the first, against one by one.
    const std::vector<IniItem> three = {a.Call(), b.Call(), c.Call()};
    IniDocument together = document;
    const bool allAccepted = !Refused(a) && !Refused(b) && !Refused(c);
    FUZZ_CHECK(together.Write(three) == allAccepted);
    if (allAccepted) {
        IniDocument oneByOne = document;
        for (const IniItem& item : three)
            FUZZ_CHECK(oneByOne.Write(item.section, item.key, item.text));
        FUZZ_CHECK_DETAIL(together.Bytes() == oneByOne.Bytes(),
                          fuzz::Hex(together.Bytes()) + " against " + fuzz::Hex(oneByOne.Bytes()));
    } else {
        FUZZ_CHECK(together.Bytes() == original);
    }

    if (flags & 1)
        CheckFile(original, a, (flags & 2) != 0);
    if (flags & 4)
        CheckProfile(original, flags / 8 % ProfileKeys.size(), a.value);
    return 0;
}
