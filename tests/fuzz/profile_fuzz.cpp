// Any bytes as a profile file: loaded into the fields, saved into the same
// file, loaded again. Invariants:
// - the load sets each field to what ReadProfile reads for its key, through
//   the field's range clamp;
// - the save succeeds, and the file keeps its character set;
// - the second load gives the same fields, except where a value as loaded
//   still reads differently by the read rules (blanks at its ends or a pair
//   of quotes around it, left after the first read took off the outer
//   ones): there the second load gives it as read once more;
// - saving fields that the file already holds changes no byte of it.

#include "fuzz_files.h"
#include "fuzz_support.h"

#include "field_rules.h"
#include "field_texts.h"
#include "ini_document.h"
#include "memory_map.h"
#include "profile.h"

#include <string>

using namespace kv73;

namespace {

// The text a field holds once set to `text`.
std::string AsSet(std::string_view control, const std::string& text)
{
    const MapField* field = FindField(control);
    return field && field->kind == FieldKind::Byte ? ClampedText(text, field->upperBound) : text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string original(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path path = fuzz::Folder() / "fuzz.sf";
    const std::string name = path.string();
    fuzz::PutFile(path, original);

    const ProfileRead read = ReadProfile(name);
    FUZZ_CHECK(!read.failure);
    FieldTexts first;
    LoadProfile(name, first);
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i) {
        const std::string_view control = ProfileKeys[i].control;
        FUZZ_CHECK_DETAIL(first.Text(control) == AsSet(control, read.values[i].text), std::string(control));
    }

    fuzz::NoSyncCalls calls;
    const std::optional<Failure> failure = SaveProfile(name, first, calls);
    FUZZ_CHECK_DETAIL(!failure, failure ? FailureText(*failure) : "");
    const std::string saved = fuzz::FileBytes(path);
    FUZZ_CHECK(IniDocument(saved).Utf8() == IniDocument(original).Utf8());

    FieldTexts second;
    LoadProfile(name, second);
    bool same = true;
    for (const ProfileKey& key : ProfileKeys) {
        const std::string loaded = first.Text(key.control);
        const std::string expected = AsSet(key.control, fuzz::AsRead(loaded));
        FUZZ_CHECK_DETAIL(second.Text(key.control) == expected, std::string(key.key) + ": \"" + second.Text(key.control)
                                                                    + "\", expected \"" + expected + "\", file "
                                                                    + fuzz::Hex(saved));
        same = same && expected == loaded;
    }

    if (same) {
        FUZZ_CHECK(!SaveProfile(name, second, calls));
        FUZZ_CHECK(fuzz::FileBytes(path) == saved);
    }
    return 0;
}
