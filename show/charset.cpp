/*
 * Converts show text between its two single-byte sets and to and from UTF-8. Both sets are
 * described by their Unicode code points, and the compiler derives a pair of 256-byte lookup
 * tables from these; the single-character and buffer conversions merely index them. The UTF-8
 * functions bypass those tables and work on the Windows-1252 code points directly. Nothing here
 * changes after start, so calls may come in any order.
 */
#include "show/charset.h"

#include <array>

namespace lumora {

namespace {

// Windows-1252, bytes 0x80..0x9F; 0xA0..0xFF are the Latin-1 code points.
constexpr std::array<char32_t, 32> Win1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// Code page 850, bytes 0x80..0xFF.
constexpr std::array<char32_t, 128> Cp850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr char32_t Win1252(unsigned c) {
  if (c < 0x80) return c;
  if (c < 0xA0) return Win1252High[c - 0x80];
  return c;
}

// The argument must be a byte value, 0 to 255; anything larger would index past the end of
// Cp850High.
constexpr char32_t Cp850(unsigned c) { return c < 0x80 ? char32_t(c) : Cp850High[c - 0x80]; }

struct Tables {
  std::array<unsigned char, 256> oemToAnsi{};
  std::array<unsigned char, 256> ansiToOem{};
};

// Shared characters map to each other; the rest of each set is paired in
// code order (both sets have the same number of them, since both cover
// all 256 bytes), which makes the two tables inverse permutations.
constexpr Tables BuildTables() {
  Tables t;
  std::array<bool, 256> oemUsed{};
  std::array<bool, 256> ansiUsed{};
  // No code point occurs twice within a set, so a byte finds at most one partner and no entry is
  // overwritten.
  for (unsigned o = 0; o < 256; ++o) {
    for (unsigned a = 0; a < 256; ++a) {
      if (Cp850(o) == Win1252(a)) {
        t.oemToAnsi[o] = static_cast<unsigned char>(a);
        t.ansiToOem[a] = static_cast<unsigned char>(o);
        oemUsed[o] = ansiUsed[a] = true;
      }
    }
  }
  // Both cursors only move forward, which gives the pairing in code order. The first OEM byte
  // without a partner is 0xB0 (U+2591) and the first free ANSI byte is 0x80 (U+20AC), so these two
  // map to each other; 0xB1 then takes 0x81. Since both sets have equally many bytes left over,
  // the search for a free one ends before index 256.
  unsigned a = 0;
  for (unsigned o = 0; o < 256; ++o) {
    if (oemUsed[o]) continue;
    while (ansiUsed[a]) ++a;
    t.oemToAnsi[o] = static_cast<unsigned char>(a);
    t.ansiToOem[a] = static_cast<unsigned char>(o);
    ansiUsed[a] = true;
  }
  return t;
}

constexpr Tables CharsetTables = BuildTables();

// Writes one to three bytes, which covers code points up to 0xFFFF; the highest one Win1252 yields
// is 0x2122. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

unsigned char OemToAnsiChar(unsigned char oem) { return CharsetTables.oemToAnsi[oem]; }
unsigned char AnsiToOemChar(unsigned char ansi) { return CharsetTables.ansiToOem[ansi]; }

// Works by count and does not stop at a zero byte, which maps to itself. AnsiToOemBuff undoes it
// exactly.
void OemToAnsiBuff(char* text, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    text[i] = static_cast<char>(OemToAnsiChar(static_cast<unsigned char>(text[i])));
  }
}

void AnsiToOemBuff(char* text, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    text[i] = static_cast<char>(AnsiToOemChar(static_cast<unsigned char>(text[i])));
  }
}

char32_t Windows1252ToUnicode(unsigned char c) { return Win1252(c); }
char32_t Cp850ToUnicode(unsigned char c) { return Cp850(c); }

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The cast matters where char is signed: a byte such as 0x80 would otherwise widen to a huge
  // number, which Win1252 returns unchanged.
  for (char c : text) AppendUtf8(out, Win1252(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToWindows1252(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t cp;
    std::size_t len;
    if (b < 0x80) {
      cp = b, len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07, len = 4;
    } else {
      // A stray continuation byte or an impossible lead byte costs one '?' and one byte of input.
      out += '?';
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text fails here, before the loop could read beyond it.
    bool ok = i + len <= text.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      if ((cont & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cont & 0x3F);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    i += len;
    char mapped = '?';
    // Searches the set backwards, from code point to byte: E2 82 AC was assembled to 0x20AC and is
    // found at 0x80. A character without a match leaves a single '?', however many bytes it took.
    for (unsigned a = 0; a < 256; ++a) {
      if (Win1252(a) == cp) {
        mapped = static_cast<char>(a);
        break;
      }
    }
    out += mapped;
  }
  return out;
}

}  // namespace lumora
