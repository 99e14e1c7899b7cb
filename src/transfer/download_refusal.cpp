/*
 * Turns the fields that RefusedTexts reports into the two wordings of one refusal: a line about
 * the first field and a detail with a sentence for each. The helpers that phrase a field leave out
 * the full stop, so that a count or an actual length can still follow. The engine asks before it
 * clears its image or opens the port, and an empty result lets the download go on.
 */
#include "download_refusal.h"

#include "blank.h"
#include "field_rules.h"
#include "windows1252.h"

#include <algorithm>
#include <cstdio>

namespace kv73 {

namespace {

std::string TooLong(const MapField& field)
{
    return "\"" + std::string(FieldLabel(field)) + "\" is too long: at most " + std::to_string(field.width)
           + " characters";
}

// "U+4E2D": the message's texts are Windows-1252, which cannot show every
// character.
std::string CodePoint(char32_t c)
{
    // "U+", at most eight hex digits and the terminator take 11 bytes.
    char digits[16];
    std::snprintf(digits, sizeof digits, "U+%04X", static_cast<unsigned>(c));
    return digits;
}

std::string Unstorable(const MapField& field, char32_t c)
{
    std::string what;
    // The lookup comes first because the last branch dereferences its result, which is empty for a
    // character such as U+4E2D.
    if (!UnicodeToCp1252(c))
        what = CodePoint(c) + ", a character with no Windows-1252 byte";
    else if (IsControl(c))
        what = "the control character " + CodePoint(c);
    else
        what = "\"" + std::string(1, static_cast<char>(*UnicodeToCp1252(c))) + "\" (" + CodePoint(c)
               + "), where the unit ends a text";
    return "\"" + std::string(FieldLabel(field)) + "\" holds " + what;
}

std::string Sentence(const RefusedText& refused, const FormFields& form)
{
    if (refused.reason == RefusedText::Reason::TooLong)
        return TooLong(*refused.field) + ", not " + std::to_string(form.Text(refused.field->control).size()) + ".";
    return Unstorable(*refused.field, refused.character) + ".";
}

} // namespace

std::optional<Refusal> DownloadRefusal(const FormFields& form)
{
    const std::vector<RefusedText> fields = RefusedTexts(form);
    if (fields.empty())
        return std::nullopt;
    const RefusedText& first = fields.front();
    Refusal refusal{first.reason == RefusedText::Reason::TooLong ? TooLong(*first.field)
                                                                 : Unstorable(*first.field, first.character),
                    {}};
    // The list is not empty here, so the unsigned subtraction cannot wrap.
    const std::size_t more = fields.size() - 1;
    // The first field counts too: one text too long and one unstorable give "; 1 more field is
    // refused".
    const bool allTooLong = std::ranges::all_of(
        fields, [](const RefusedText& r) { return r.reason == RefusedText::Reason::TooLong; });
    if (more > 0)
        refusal.line += "; " + std::to_string(more) + (more == 1 ? " more field is" : " more fields are")
                        + (allTooLong ? " too long" : " refused");
    refusal.line += ".";
    for (const RefusedText& refused : fields)
        refusal.detail += (refusal.detail.empty() ? "" : "\n") + Sentence(refused, form);
    return refusal;
}

} // namespace kv73
