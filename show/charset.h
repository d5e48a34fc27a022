// The two character sets of a show: comments are held in Windows-1252 in
// memory (the "ANSI" set) and stored in code page 850 in files (the "OEM"
// set). The conversions are fixed tables. Every character the two sets
// share maps to itself; the characters only one set has are paired among
// each other in code order, so a comment survives any round trip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumora {

unsigned char OemToAnsiChar(unsigned char oem);
unsigned char AnsiToOemChar(unsigned char ansi);

// In place, n bytes each.
void OemToAnsiBuff(char* text, std::size_t n);
void AnsiToOemBuff(char* text, std::size_t n);

// The Unicode code point of a Windows-1252 or code page 850 byte. The five
// bytes Windows-1252 leaves undefined give the C1 control of that number.
char32_t Windows1252ToUnicode(unsigned char c);
char32_t Cp850ToUnicode(unsigned char c);

// Windows-1252 text as UTF-8, for display and for lmrtool's output.
std::string Windows1252ToUtf8(std::string_view text);
// UTF-8 text as Windows-1252; characters that set lacks become '?'.
std::string Utf8ToWindows1252(std::string_view text);

}  // namespace lumora
