#include "window_texts.h"

namespace kv73 {

std::u16string SaveFailedText(std::u16string_view file, std::u16string_view reason)
{
    return u"The profile could not be saved to " + std::u16string(file) + u": " + std::u16string(reason) + u".";
}

} // namespace kv73
