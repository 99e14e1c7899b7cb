#include "win_frm_mset.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    Tfrm_mset frm_mset;
    if (const std::optional<std::wstring> profile = ProfileArgument(CommandLineArguments()))
        frm_mset.OpenStartProfile(*profile);
    frm_mset.Show(showCommand);
    return frm_mset.Run();
}
