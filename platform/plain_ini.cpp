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

// A value in double quotes whenever it holds anything either reader could
// take otherwise: ';' (a comment), ',' (a list for QSettings), '=', '"',
// a backslash, a control character, or blanks at its ends.
std::string Quoted(std::string_view v) {
  bool plain = !v.empty() && v.front() != ' ' && v.back() != ' ';
  for (char c : v) {
    if (c == ';' || c == ',' || c == '=' || c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
      plain = false;
  }
  if (plain || v.empty()) return std::string(v);
  std::string out = "\"";
  for (char c : v) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
  return out + "\"";
}

// The section a header line opens, or nullopt for any other line.
std::optional<std::string_view> HeaderOf(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

}  // namespace

std::string PlainIni::ReplaceSection(std::string_view text, std::string_view section,
                                     const std::vector<Setting>& settings) {
  std::string block = "[" + std::string(section) + "]\n";
  for (const Setting& s : settings) block += s.key + "=" + Quoted(s.value) + "\n";
  std::string out;
  bool inSection = false;
  bool written = false;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    const std::string_view line = text.substr(0, eol == std::string_view::npos ? text.size() : eol + 1);
    text.remove_prefix(line.size());
    if (auto header = HeaderOf(line)) {
      inSection = *header == section;
      if (inSection && !written) {
        out += block;
        written = true;
      }
      if (inSection) continue;
    }
    // The old lines of the section go; blank lines and comments in it too,
    // as they described the keys that were there.
    if (inSection) continue;
    out += line;
    if (eol == std::string_view::npos && !out.empty()) out += '\n';
  }
  if (!written) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    if (!out.empty()) out += '\n';
    out += block;
  }
  return out;
}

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
