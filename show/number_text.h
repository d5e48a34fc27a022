// The show's numbers as text, in the printf forms the grid and the times
// use (%d and %X with a width and a precision, as "%2.2d" or " %2.2X"),
// without printf: the cells of a whole show are made at every lmrtool dump
// and every grid refresh, and parsing the format at each was most of the
// work.
#pragma once

#include <string>

namespace lumora {

// fmt holds literal characters and conversions %[width][.precision]d or X;
// each conversion takes the next value. Width pads with blanks on the
// left, precision with zeros; a negative %d value has its minus sign before
// the zeros, as printf writes it.
template <typename... Args>
std::string NumberText(const char* fmt, Args... args) {
  const long long values[] = {static_cast<long long>(args)...};
  std::string out;
  std::size_t next = 0;
  for (const char* p = fmt; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    int precision = 1;
    if (*p == '.') {
      ++p;
      precision = 0;
      while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
    }
    const unsigned base = *p == 'X' ? 16 : 10;
    const long long v = next < sizeof...(args) ? values[next++] : 0;
    // %X takes its value as unsigned, as printf does.
    const bool negative = base == 10 && v < 0;
    unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(v)
                           : base == 16 ? static_cast<unsigned>(v)
                                        : static_cast<unsigned long long>(v);
    char digits[24];
    int n = 0;
    while (u != 0) {
      digits[n++] = "0123456789ABCDEF"[u % base];
      u /= base;
    }
    while (n < precision) digits[n++] = '0';
    if (negative) digits[n++] = '-';
    for (int i = n; i < width; ++i) out += ' ';
    while (n > 0) out += digits[--n];
  }
  return out;
}

}  // namespace lumora
