// JSON strings for the stand-ins' logs and state files. The texts logged
// are bytes off a line or out of a message, not necessarily UTF-8, while a
// JSON text must be: so each byte is written as one character, U+0000 to
// U+00FF, and everything outside printable ASCII as an escape. The result
// is plain ASCII that every reader takes, and the bytes come back exactly.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace lumora {

// s as a quoted JSON string: '"' and '\\' escaped with a backslash, control
// characters, DEL and every byte from 0x80 as \u00xx.
inline std::string JsonString(std::string_view s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      r += b;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}

}  // namespace lumora
