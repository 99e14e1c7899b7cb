// The device behind a port name as the user types it in the port box.
#pragma once

#include <QString>

// Pure: touches no file. The text is first trimmed of leading and trailing
// blanks and control characters; nothing left gives an empty result.
// On Linux and other Unix systems:
//   "comN" in any letter case, N a number from 1 without leading zero, is
//   /dev/ttyS(N-1), as Wine maps it: "com3" -> "/dev/ttyS2";
//   an absolute path is used as it stands ("/dev/pts/4", a by-id link);
//   any other name is taken under /dev/: "ttyUSB0" -> "/dev/ttyUSB0".
// On Windows the trimmed name is passed through unchanged.
QString PortDevicePath(const QString& name);
