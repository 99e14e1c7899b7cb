/*
 * Derives the port's name from the control's Windows-1252 text by converting it.
 */
#include "form_fields.h"

#include "windows1252.h"

namespace kv73 {

std::string FormFields::PortName() const
{
    return Cp1252ToUtf8(Text(PortControl));
}

} // namespace kv73
