// The device behind a port name as the user types it in the port box: one
// rule for the port box's tooltip and for the open, on each system. Pure: it
// touches no file.
//
// The name is first trimmed of leading and trailing blanks and control
// characters (see IsBlank); nothing left gives an empty result. Then:
// - "comN" in any letter case, N a number from 1 without a leading zero, is
//   /dev/ttyS(N-1) on a POSIX system, as Wine maps it ("com3" opens
//   /dev/ttyS2), and \\.\COMN on Windows, so that COM10 and up open too;
// - on a POSIX system an absolute path stands as it is ("/dev/pts/4", a
//   by-id link) and any other name is taken under /dev/ ("ttyUSB0");
// - on Windows any other name stands as it is ("\\.\CNCA0").
// Names and devices are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kv73 {

enum class PortSystem { Posix, Windows };

#ifdef _WIN32
inline constexpr PortSystem ThisSystem = PortSystem::Windows;
#else
inline constexpr PortSystem ThisSystem = PortSystem::Posix;
#endif

std::string PortDevice(std::string_view name, PortSystem system = ThisSystem);

} // namespace kv73
