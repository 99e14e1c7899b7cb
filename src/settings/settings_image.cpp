/*
 * Fills the whole image with one value, the bytes beyond TransferEnd included.
 */
#include "settings_image.h"

namespace kv73 {

void ClearImage(SettingsImage& image)
{
    image.fill(0xFF);
}

} // namespace kv73
