#include "platform/serial_ports_config.h"

#include <cctype>
#include <cstdlib>

#include "base/settings_dir.h"
#include "platform/plain_ini.h"

namespace lumora {

namespace {

bool IsNone(const std::string& value) {
  if (value.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::tolower(static_cast<unsigned char>(value[i])) != "none"[i]) return false;
  }
  return true;
}

SerialPortPaths FromIni(const PlainIni& ini) {
  SerialPortPaths paths;
  // An empty value keeps the default, as a missing one does.
  if (auto v = ini.Value("Ports", "COM1"); v && !v->empty()) paths.Com1 = *v;
  if (auto v = ini.Value("Ports", "COM2"); v && !v->empty()) paths.Com2 = *v;
  if (auto v = ini.Value("Ports", "Controller")) paths.NoController = IsNone(*v);
  // Anything but the two words keeps the choice by device.
  if (auto v = ini.Value("Ports", "Pacing")) {
    std::string word = *v;
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "device") paths.Pacing = SerialPacingChoice::Device;
    if (word == "program") paths.Pacing = SerialPacingChoice::Program;
  }
  return paths;
}

}  // namespace

SerialPortPaths ParseSerialPortPaths(std::string_view text) { return FromIni(PlainIni::Parse(text)); }

SerialPortPaths ReadSerialPortPaths() {
  std::optional<PlainIni> ini = PlainIni::Load(SettingsDir() + "/lumora.ini");
  SerialPortPaths paths = ini ? FromIni(*ini) : SerialPortPaths{};
  // A device for this run only (./run points COM1 at a stand-in this way),
  // without touching the user's lumora.ini.
  if (const char* v = std::getenv("LUMORA_COM1"); v && *v) paths.Com1 = v;
  if (const char* v = std::getenv("LUMORA_COM2"); v && *v) paths.Com2 = v;
  return paths;
}

}  // namespace lumora
