// What the stand-in controller received, for end-to-end tests: its log of
// commands, and raw bytes cut into commands as the controller takes them.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace lumora::test {

struct Logged {
  std::int64_t us;
  std::string cmd;
};

// The stand-in's log: {"us":N,"cmd":"TEXT"} per line.
inline std::vector<Logged> ReadLog(const std::string& path) {
  std::vector<Logged> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto u = line.find("\"us\":");
    auto c = line.find("\"cmd\":\"");
    if (u == std::string::npos || c == std::string::npos) continue;
    Logged l{std::stoll(line.substr(u + 5)), ""};
    for (std::size_t i = c + 7; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      l.cmd += line[i];
    }
    out.push_back(l);
  }
  return out;
}

// Bytes as the controller takes them: commands end at CR, NUL is ignored
// and empty lines are no commands.
inline std::vector<std::string> Commands(const std::string& bytes) {
  std::vector<std::string> out;
  std::string cur;
  for (char b : bytes) {
    if (b == '\0') continue;
    if (b == '\r') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += b;
    }
  }
  return out;
}

}  // namespace lumora::test
