#include "platform/plain_ini.h"

#include <fstream>
#include <sstream>

namespace lumora {
namespace {

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// A value as QSettings stores strings: plain, or quoted when it holds
// characters that need it. Outside quotes a ';' starts a comment, as
// QSettings reads it, so that "Output=pulse   ; the sound server" (the way
// the README shows the choices) gives "pulse".
std::string Unquote(std::string_view v) {
  if (v.size() < 2 || v.front() != '"') return std::string(Trim(v.substr(0, v.find(';'))));
  std::string out;
  for (std::size_t i = 1; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '"') break;
    if (c == '\\' && i + 1 < v.size()) {
      const char e = v[++i];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: out += e; break;
      }
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

PlainIni PlainIni::Parse(std::string_view text) {
  PlainIni ini;
  std::string section = "General";
  while (!text.empty()) {
    const auto eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      if (close != std::string_view::npos) section = std::string(Trim(line.substr(1, close - 1)));
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    ini.entries_.push_back({section, std::string(key), Unquote(Trim(line.substr(eq + 1)))});
  }
  return ini;
}

std::optional<PlainIni> PlainIni::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream all;
  all << in.rdbuf();
  return Parse(all.str());
}

std::optional<std::string> PlainIni::Value(std::string_view section, std::string_view key) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->section == section && it->key == key) return it->value;
  }
  return std::nullopt;
}

}  // namespace lumora
