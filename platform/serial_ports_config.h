// Which device stands for COM1 and COM2: lumora.ini [Ports], e.g.
//
//   [Ports]
//   COM1=/dev/ttyS0
//   COM2=/dev/ttyUSB0
//   Controller=none      ; rehearsal: no controller at all, nothing is opened
//   Pacing=auto
//
// Pacing says who places the bytes into their slots on the line: auto
// (the default) lets a UART's own clock do it and the program do it on
// anything else; device or program says so for every device.
//
// lumora.ini lies in $LUMORA_HOME if set, else $XDG_CONFIG_HOME/lumora,
// else ~/.config/lumora. A missing file or key keeps the default.
#pragma once

#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace lumora {

struct SerialPortPaths {
  std::string Com1 = "/dev/ttyS0";
  std::string Com2 = "/dev/ttyS1";
  // Controller=none: the show is rehearsed without a controller; the
  // commands go nowhere and no port or card is looked for.
  bool NoController = false;
  SerialPacingChoice Pacing = SerialPacingChoice::Auto;
  // port 1 or 2; any other number gives COM1.
  const std::string& ForPort(int port) const { return port == 2 ? Com2 : Com1; }
};

SerialPortPaths ParseSerialPortPaths(std::string_view iniText);
// Reads lumora.ini in the settings folder (SettingsDir); the environment
// variables LUMORA_COM1 and LUMORA_COM2, when set, name the devices for
// this run instead.
SerialPortPaths ReadSerialPortPaths();

}  // namespace lumora
