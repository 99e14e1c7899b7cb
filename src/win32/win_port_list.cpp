/*
 * Builds the port list from two sources and sorts it by number. SetupAPI comes first because it
 * supplies descriptions; the SERIALCOMM registry key then adds only names not yet listed. Both
 * pass through AddPort, which drops names that are not COM ports and duplicates.
 */
#include "win_port_list.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <setupapi.h>

#include <algorithm>
#include <cwchar>

namespace {

// The device setup class "Ports" (COM and LPT).
constexpr GUID PortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// A string value of an open key; empty when it has none.
std::wstring StringValue(HKEY key, const wchar_t* name)
{
    wchar_t text[256] = {};
    // Holding back one character keeps the text terminated, as the registry may return a string
    // without its final zero.
    DWORD size = sizeof text - sizeof(wchar_t);
    DWORD type = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS
        || type != REG_SZ)
        return {};
    return text;
}

bool IsComName(const std::wstring& name)
{
    // "com7" passes, while "LPT1" and a bare "COM" do not; PortNumber relies on the three-letter
    // prefix.
    return name.size() > 3 && ::_wcsnicmp(name.c_str(), L"COM", 3) == 0;
}

void AddPort(std::vector<WinPortInfo>& ports, const std::wstring& name, const std::wstring& description)
{
    if (!IsComName(name))
        return;
    // The first entry wins, so a later "com7" without a description leaves "COM7" and its
    // description in place.
    const bool listed = std::ranges::any_of(
        ports, [&](const WinPortInfo& port) { return ::_wcsicmp(port.name.c_str(), name.c_str()) == 0; });
    if (!listed)
        ports.push_back({name, description});
}

void AddSetupApiPorts(std::vector<WinPortInfo>& ports)
{
    const HDEVINFO devices = ::SetupDiGetClassDevsW(&PortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return;
    SP_DEVINFO_DATA device{};
    // SetupAPI checks this size, so it must be set before the first call.
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        const std::wstring name = StringValue(key, L"PortName");
        ::RegCloseKey(key);
        wchar_t friendly[256] = {};
        if (!::SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                 reinterpret_cast<BYTE*>(friendly), sizeof friendly - sizeof(wchar_t),
                                                 nullptr))
            friendly[0] = L'\0';
        AddPort(ports, name, friendly);
    }
    ::SetupDiDestroyDeviceInfoList(devices);
}

void AddSerialCommPorts(std::vector<WinPortInfo>& ports)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        wchar_t valueName[256];
        // Both lengths are set anew on each turn, because the call overwrites them with the
        // lengths it found.
        DWORD nameLength = 256;
        wchar_t data[256] = {};
        DWORD size = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        if (::RegEnumValueW(key, i, valueName, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &size)
            != ERROR_SUCCESS)
            break;
        // The port's name is the value's data; the value's own name is not used.
        if (type == REG_SZ)
            AddPort(ports, data, {});
    }
    ::RegCloseKey(key);
}

unsigned long PortNumber(const std::wstring& name)
{
    // Parsing starts after "COM", so "COM10" gives 10 and sorts after "COM9", which a text
    // comparison would reverse.
    return std::wcstoul(name.c_str() + 3, nullptr, 10);
}

} // namespace

std::vector<WinPortInfo> ListWinSerialPorts()
{
    std::vector<WinPortInfo> ports;
    AddSetupApiPorts(ports);
    AddSerialCommPorts(ports);
    std::ranges::stable_sort(ports, {}, [](const WinPortInfo& port) { return PortNumber(port.name); });
    return ports;
}
