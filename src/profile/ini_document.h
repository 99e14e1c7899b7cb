// An INI file held in memory as its bytes, whose keys are read and written
// the way the Windows private-profile functions read and write them, so that
// files stay interchangeable with Windows programs.
//
// Lines end in CR LF, LF or a lone CR; the last one may have no end. A header
// is a line whose first non-blank byte is "[" and that holds a "]": the
// section name lies between them, and whatever follows the "]" is ignored.
// Any other line that holds a "=" is a key: its name before the first "=",
// its value after it. Lines without "=" are no keys, and ";" or "#" start no
// comment. Keys above the first header belong to no section.
//
// A blank is a space, a tab, VT or FF (IsLineSpaceByte in blank.h); any
// other control character is part of the text. Names compare without their
// surrounding blanks and without regard to ASCII letter case. Where a section stands twice, or a key
// twice within a section, only the first occurrence is read and written.
//
// The texts of the calls are Windows-1252 bytes. A document that begins with
// the UTF-8 byte-order mark holds UTF-8 after it: names and values are
// converted on the way in and out, and the mark stays. Any other document
// holds Windows-1252 bytes as they stand.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv73 {

// One key of a call: the text is the default of a read, the value of a write.
struct IniItem {
    std::string_view section, key, text;
};

struct IniValue {
    std::string text;
    bool present = false; // the document holds the key
    int unmappable = 0;   // characters of a UTF-8 document read as "?"
    std::string utf8;     // such a value as the document holds it, when unmappable > 0
};

class IniDocument {
public:
    explicit IniDocument(std::string bytes = {});

    // The values of the items' keys, in the items' order, found in one pass
    // over the document. A value comes without its surrounding blanks, and
    // then without one pair of matching double or single quotes around it;
    // a key with nothing behind its "=" gives "". A missing section or key
    // gives the item's default without its trailing blanks.
    std::vector<IniValue> Read(std::span<const IniItem> items) const;
    std::string Read(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    // Writes the items in one pass, with the result of writing them one after
    // another in order. An existing key keeps its line up to and including
    // the "=", and its line end of whichever kind; only what follows the "="
    // is replaced, and not at all when it already is the value. A missing key
    // becomes a line after the last non-blank line of its section; a missing
    // section is added after the last line of the document, with no blank
    // line before it, or replaces a document that holds nothing but blanks
    // and line ends. New lines end in CR LF. A value is written as it stands,
    // leading blanks included. Refuses all items, and changes nothing, when
    // one would not read back: a line break (CR or LF) in any of its texts,
    // or a name that would not read as itself ("=" in a key, "]" in a
    // section, blanks around a name).
    bool Write(std::span<const IniItem> items);
    bool Write(std::string_view section, std::string_view key, std::string_view value);

    const std::string& Bytes() const { return bytes_; }
    // True when the document begins with the UTF-8 byte-order mark.
    bool Utf8() const { return body_ != 0; }
    // True once a write has changed the bytes.
    bool Changed() const { return changed_; }

private:
    std::string bytes_;
    std::size_t body_; // the first byte after the mark
    bool changed_ = false;
};

} // namespace kv73
