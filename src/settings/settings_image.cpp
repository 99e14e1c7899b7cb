#include "settings_image.h"

void ClearImage(SettingsImage& image)
{
    image.fill(0xFF);
}
