#include "ini_document.h"

#include "blank.h"
#include "windows1252.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace kv73 {

namespace {

// The end of every new line.
constexpr std::string_view CrLf = "\r\n";
// The bytes that end a line: CR LF is one end, and so is a lone CR or LF.
constexpr std::string_view LineBreaks = "\r\n";
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

std::string_view Unquote(std::string_view s)
{
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

std::string Lower(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Converts between the Windows-1252 texts of the calls and the bytes of the
// document.
struct Encoding {
    bool utf8;

    std::string ToCalls(std::string_view bytes, int* unmappable = nullptr) const
    {
        if (utf8)
            return Utf8ToCp1252(bytes, unmappable);
        if (unmappable)
            *unmappable = 0;
        return std::string(bytes);
    }

    std::string ToFile(std::string_view text) const { return utf8 ? Cp1252ToUtf8(text) : std::string(text); }
};

bool IsBlankOnly(std::string_view s)
{
    return std::ranges::all_of(s, [](char c) { return IsLineSpaceByte(c) || c == '\r' || c == '\n'; });
}

// A line of the document as offsets into its bytes.
struct Line {
    std::size_t begin;
    std::size_t end;  // before its CR LF, LF or CR
    std::size_t next; // the first byte of the following line
};

// The lines of a document, one after another. The next CR and the next LF
// are each looked for again only once a line has passed them: a document
// with one kind of line end costs one search over it, not one per line.
class Lines {
public:
    Lines(std::string_view bytes, std::size_t begin)
        : bytes_(bytes)
        , pos_(begin)
        , cr_(Search('\r'))
        , lf_(Search('\n'))
    {
    }

    bool Done() const { return pos_ >= bytes_.size(); }

    Line Next()
    {
        const std::size_t end = std::min(Find('\r', cr_), Find('\n', lf_));
        const bool crLf = bytes_.substr(end, 2) == CrLf;
        const Line line{pos_, end, std::min(bytes_.size(), end + (crLf ? 2 : 1))};
        pos_ = line.next;
        return line;
    }

private:
    std::size_t Search(char c) const { return std::min(bytes_.find(c, pos_), bytes_.size()); }

    std::size_t Find(char c, std::size_t& found) const
    {
        if (found < pos_)
            found = Search(c);
        return found;
    }

    std::string_view bytes_;
    std::size_t pos_;
    std::size_t cr_, lf_; // where the next one stands, or the end
};

std::optional<std::string_view> HeaderName(std::string_view text)
{
    text = TrimLeftLineSpace(text);
    if (!text.starts_with('['))
        return std::nullopt;
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return TrimLineSpace(text.substr(1, close - 1));
}

// The name of a key line, which is no header, and the offset of its "=".
struct KeyParts {
    std::string_view name;
    std::size_t equals;
};

std::optional<KeyParts> SplitKey(std::string_view text)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyParts{TrimLineSpace(text.substr(0, equals)), equals};
}

std::string HeaderLine(std::string_view section)
{
    return "[" + std::string(section) + "]";
}

std::string KeyLine(std::string_view key, std::string_view value)
{
    return std::string(key) + "=" + std::string(value);
}

std::string NewLine(const Encoding& encoding, std::string_view line)
{
    return encoding.ToFile(line) + std::string(CrLf);
}

bool ReadsBack(const IniItem& item)
{
    const auto hasLineBreak = [](std::string_view s) { return s.find_first_of(LineBreaks) != s.npos; };
    if (hasLineBreak(item.section) || hasLineBreak(item.key) || hasLineBreak(item.text))
        return false;
    const std::string line = KeyLine(item.key, item.text);
    return HeaderName(HeaderLine(item.section)) == item.section && !HeaderName(line)
           && SplitKey(line)->name == item.key;
}

// The sections and keys that one call asks for, matched by lower-case name.
// Each distinct key of a section is a slot; sections and slots are numbered
// in the order in which the items first name them, and keep that spelling.
class Wanted {
public:
    Wanted(std::span<const IniItem> items, Encoding encoding)
        : encoding_(encoding)
    {
        for (const IniItem& item : items) {
            const int section = Add(sections_, item.section, sectionNames_);
            if (section == static_cast<int>(slots_.size()))
                slots_.emplace_back();
            const int slot = Add(slots_[section], item.key, keyNames_);
            if (slot == static_cast<int>(slotSections_.size()))
                slotSections_.push_back(section);
            itemSlots_.push_back(slot);
        }
    }

    int SectionCount() const { return static_cast<int>(sectionNames_.size()); }
    int SlotCount() const { return static_cast<int>(keyNames_.size()); }
    std::string_view SectionName(int section) const { return sectionNames_[section]; }
    std::string_view KeyName(int slot) const { return keyNames_[slot]; }
    int SectionOf(int slot) const { return slotSections_[slot]; }
    int SlotOfItem(std::size_t item) const { return itemSlots_[item]; }

    // -1 when no item names it; the name is as the document holds it.
    int Section(std::string_view name) const { return Find(sections_, name); }
    int Slot(int section, std::string_view key) const { return Find(slots_[section], key); }

private:
    using Index = std::unordered_map<std::string, int>;

    int Add(Index& index, std::string_view name, std::vector<std::string_view>& names)
    {
        longestName_ = std::max(longestName_, name.size());
        const auto [it, added] = index.try_emplace(Lower(std::string(name)), static_cast<int>(names.size()));
        if (added)
            names.push_back(name);
        return it->second;
    }

    int Find(const Index& index, std::string_view name) const
    {
        // Spares converting the names of long lines that no item can match.
        // A character takes up to four bytes in UTF-8.
        if (name.size() > longestName_ * (encoding_.utf8 ? 4 : 1))
            return -1;
        const auto it = index.find(Lower(encoding_.ToCalls(name)));
        return it != index.end() ? it->second : -1;
    }

    Encoding encoding_;
    Index sections_;
    std::vector<Index> slots_;
    std::vector<std::string_view> sectionNames_;
    std::vector<std::string_view> keyNames_;
    std::vector<int> slotSections_;
    std::vector<int> itemSlots_;
    std::size_t longestName_ = 0;
};

struct ValueRange {
    std::size_t begin; // just after the "="
    std::size_t end;   // before the line end
};

// Where the wanted sections and keys stand: only the first occurrence of a
// section counts, and of a key within it.
struct Found {
    std::vector<std::optional<std::size_t>> contentEnd; // per section: after its last non-blank line
    std::vector<std::optional<ValueRange>> values;      // per slot
};

Found Scan(std::string_view bytes, std::size_t body, const Wanted& wanted)
{
    Found found{std::vector<std::optional<std::size_t>>(wanted.SectionCount()),
                std::vector<std::optional<ValueRange>>(wanted.SlotCount())};
    int current = -1;
    for (Lines lines(bytes, body); !lines.Done();) {
        const Line line = lines.Next();
        const std::string_view text = bytes.substr(line.begin, line.end - line.begin);
        if (const auto header = HeaderName(text)) {
            const int section = wanted.Section(*header);
            current = section >= 0 && !found.contentEnd[section] ? section : -1;
            if (current >= 0)
                found.contentEnd[current] = line.next;
            continue;
        }
        if (current < 0 || TrimLeftLineSpace(text).empty())
            continue;
        found.contentEnd[current] = line.next;
        if (const auto parts = SplitKey(text)) {
            const int slot = wanted.Slot(current, parts->name);
            if (slot >= 0 && !found.values[slot])
                found.values[slot] = ValueRange{line.begin + parts->equals + 1, line.end};
        }
    }
    return found;
}

std::string_view ValueText(std::string_view bytes, const ValueRange& range)
{
    return bytes.substr(range.begin, range.end - range.begin);
}

// Replaces the bytes from begin to end by text. Inserted lines get a line
// end before them when the line they follow has none; the mark is no line.
struct Edit {
    std::size_t begin;
    std::size_t end;
    std::string text;
    bool lines;
};

std::string Apply(const std::string& bytes, std::size_t body, std::vector<Edit> edits)
{
    std::ranges::stable_sort(edits, {}, &Edit::begin);
    std::string out;
    std::size_t copied = 0;
    for (const Edit& edit : edits) {
        out.append(bytes, copied, edit.begin - copied);
        if (edit.lines && out.size() > body && !IsLineBreak(out.back()))
            out += CrLf;
        out += edit.text;
        copied = edit.end;
    }
    out.append(bytes, copied);
    return out;
}

} // namespace

IniDocument::IniDocument(std::string bytes)
    : bytes_(std::move(bytes))
    , body_(bytes_.starts_with(Utf8Mark) ? Utf8Mark.size() : 0)
{
}

std::vector<IniValue> IniDocument::Read(std::span<const IniItem> items) const
{
    const Encoding encoding{Utf8()};
    const Wanted wanted(items, encoding);
    const Found found = Scan(bytes_, body_, wanted);
    std::vector<IniValue> values(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        IniValue& value = values[i];
        if (const auto& range = found.values[wanted.SlotOfItem(i)]) {
            const std::string_view text = Unquote(TrimLineSpace(ValueText(bytes_, *range)));
            value.text = encoding.ToCalls(text, &value.unmappable);
            if (value.unmappable > 0)
                value.utf8 = text;
            value.present = true;
        } else {
            value.text = TrimRightLineSpace(items[i].text);
        }
    }
    return values;
}

std::string IniDocument::Read(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    const IniItem item{section, key, defaultValue};
    return std::move(Read({&item, 1}).front().text);
}

bool IniDocument::Write(std::span<const IniItem> items)
{
    if (!std::ranges::all_of(items, ReadsBack))
        return false;
    if (!items.empty() && IsBlankOnly(std::string_view(bytes_).substr(body_)))
        bytes_.resize(body_);
    const Encoding encoding{Utf8()};
    const Wanted wanted(items, encoding);
    const Found found = Scan(bytes_, body_, wanted);

    std::vector<std::string_view> lastValue(wanted.SlotCount());
    for (std::size_t i = 0; i < items.size(); ++i)
        lastValue[wanted.SlotOfItem(i)] = items[i].text;

    std::vector<Edit> edits;
    std::vector<std::string> newLines(wanted.SectionCount());
    for (int slot = 0; slot < wanted.SlotCount(); ++slot) {
        const auto& range = found.values[slot];
        if (!range)
            newLines[wanted.SectionOf(slot)] += NewLine(encoding, KeyLine(wanted.KeyName(slot), lastValue[slot]));
        else if (std::string value = encoding.ToFile(lastValue[slot]); ValueText(bytes_, *range) != value)
            edits.push_back({range->begin, range->end, std::move(value), false});
    }
    for (int section = 0; section < wanted.SectionCount(); ++section) {
        if (const auto end = found.contentEnd[section]; end && !newLines[section].empty())
            edits.push_back({*end, *end, newLines[section], true});
    }
    for (int section = 0; section < wanted.SectionCount(); ++section) {
        if (!found.contentEnd[section]) {
            const std::string header = NewLine(encoding, HeaderLine(wanted.SectionName(section)));
            edits.push_back({bytes_.size(), bytes_.size(), header + newLines[section], true});
        }
    }
    if (!edits.empty()) {
        bytes_ = Apply(bytes_, body_, std::move(edits));
        changed_ = true;
    }
    return true;
}

bool IniDocument::Write(std::string_view section, std::string_view key, std::string_view value)
{
    const IniItem item{section, key, value};
    return Write({&item, 1});
}

} // namespace kv73
