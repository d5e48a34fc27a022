#include "platform/serial_ports_config.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lumora {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string LumoraIniFolder() {
  if (const char* home = std::getenv("LUMORA_HOME"); home != nullptr && *home != '\0') return home;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
    return std::string(xdg) + "/lumora";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/lumora";
}

SerialPortPaths ParseSerialPortPaths(std::string_view text) {
  SerialPortPaths paths;
  std::string_view section;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    if (section != "Ports") continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.empty()) continue;
    if (key == "COM1") paths.Com1 = std::string(value);
    if (key == "COM2") paths.Com2 = std::string(value);
  }
  return paths;
}

SerialPortPaths ReadSerialPortPaths() {
  std::ifstream in(LumoraIniFolder() + "/lumora.ini", std::ios::binary);
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseSerialPortPaths(ss.str());
}

}  // namespace lumora
