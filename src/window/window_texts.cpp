/*
 * Joins fixed words to a file name, a reason or a failure's text; the save message ends with its
 * own full stop, so its reason comes without one.
 */
#include "window_texts.h"

namespace kv73 {

std::u16string SaveFailedText(std::u16string_view file, std::u16string_view reason)
{
    return u"The profile could not be saved to " + std::u16string(file) + u": " + std::u16string(reason) + u".";
}

std::string RecordedText(const std::string& file)
{
    return "Recorded in the journal: " + file;
}

std::string NotRecordedText(const Failure& failure)
{
    return "Not recorded in the journal: " + FailureText(failure)
           + " The settings are still in the window; save them as a profile to keep them.";
}

} // namespace kv73
