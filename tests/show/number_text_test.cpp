// The grid's numbers as text against printf, which they replace: every
// form the grid and the times use, and the values where printf's rules
// show (zero, a minus sign before zero padding, a width or precision
// exceeded, the ends of the range, %X of a negative value).
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "show/number_text.h"

namespace lumora {
namespace {

TEST(NumberText, WritesWhatPrintfWrites) {
  const char* forms[] = {"%2d.%1d", " %2.2d", " %1d.%1d", " %2.2X", "%2.2d.%2.2d", "%4.4d", "[%4.4d]",
                         "%5.5d.%2.2d", "%2d:%2.2d.%2.2d", "%2.2d:%2.2d.%2.2d", "%d", "%.0d", "%X"};
  const int values[] = {0, 1, 5, 9, 10, 59, 99, 100, 255, 1199, 9999, 10000, 99999, 107374182,
                        -1, -5, -59, -100, -99999, INT_MAX, INT_MIN};
  for (const char* form : forms) {
    for (int a : values) {
      for (int b : {0, 7, -3, 95}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, form, a, b, b);
        EXPECT_EQ(NumberText(form, a, b, b), expected) << "form \"" << form << "\" with " << a << ", " << b;
      }
    }
  }
}

}  // namespace
}  // namespace lumora
