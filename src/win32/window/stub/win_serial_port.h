// Stand-in: no serial port.
#pragma once

class WinSerialPort {};
