// Hexadecimal digits, both ways. The controller's language writes them in
// upper case only and its replies are read so; files, typed fields and
// frames given as text may use either case.
#pragma once

namespace lumora {

// The upper-case digit of the low four bits of v.
constexpr char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 0xFu]; }

// 0..15 for '0'..'9', 'A'..'F' and 'a'..'f'; -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The same for upper-case digits only, as the controller sends them: a
// lower-case letter is -1.
constexpr int UpperHexDigitValue(char c) { return c >= 'a' && c <= 'f' ? -1 : HexDigitValue(c); }

}  // namespace lumora
