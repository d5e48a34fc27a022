/*
 * Lays the cue list out and draws it row by row on a canvas. The geometry is worked out once,
 * after the document has begun, and holds for every page. Each block of 60 rows opens with a
 * header, shortened by measuring it in the font set just before.
 */
#include "printing/cue_list_print.h"

#include <cstdio>

namespace lumora {

PrintGeometry ComputePrintGeometry(int pageWidth, int pageHeight, int windowWidth,
                                   const std::array<int, GridColumnCount>& columnWidths) {
  PrintGeometry g;
  g.LineHeight = pageHeight / PrintLinesPerPage;
  g.PageWidth = pageWidth;
  g.Margin = g.PageWidth / 10;
  // Windows up to 628 pixels count as 628 (628 - 38 = 590), which also keeps the divisor below
  // above zero.
  g.GridWidth = windowWidth <= 628 ? 590 : windowWidth - 38;
  const long long usable = g.PageWidth - 2LL * g.Margin;
  g.ColumnX[0] = 0;
  for (int c = 0; c + 1 < GridColumnCount; ++c) {
    // On a page 9900 wide the margin is 990 and 7920 stay usable, so a 59-pixel column in a 590
    // grid becomes 792 units. usable is long long to keep the product from overflowing.
    g.ColumnX[c + 1] = g.ColumnX[c] + static_cast<int>(columnWidths[c] * usable / g.GridWidth);
  }
  g.FontHeight = g.LineHeight * 9 / 10;
  return g;
}

std::string PrintHeaderText(const std::string& fileName, const std::string& dateTime, int page) {
  std::string out = "KESTRON LUMORA   V";
  out += PrintVersionText;
  out += "   File : " + fileName + "   Date : " + dateTime + "        - ";
  char number[16];
  std::snprintf(number, sizeof number, "%d", page);
  out += number;
  out += " -";
  return out;
}

std::string FittedHeaderText(const std::string& fileName, const std::string& dateTime, int page, int width,
                             const std::function<int(const std::string&)>& textWidth) {
  std::string header = PrintHeaderText(fileName, dateTime, page);
  std::string name = fileName;
  while (!name.empty() && textWidth(header) > width) {
    // One character less, never half of a UTF-8 sequence.
    std::size_t cut = name.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    header = PrintHeaderText(name + "\xE2\x80\xA6", dateTime, page);
  }
  return header;
}

bool PrintCueList(PrintCanvas& canvas, const PrintJob& job) {
  if (!canvas.BeginDoc()) return false;
  canvas.TextOut(0, 0, " ");
  const PrintGeometry g =
      ComputePrintGeometry(canvas.PageWidth(), canvas.PageHeight(), job.windowWidth, job.columnWidths);
  canvas.SetFont(PrintFontName, g.FontHeight);
  for (int r = 0; r < job.rowCount; ++r) {
    const int line = r % PrintRowsPerPage;
    if (line == 0) {
      // Row 60 opens page 2; the page must turn before the header asks for its number.
      if (r > 0) canvas.NewPage();
      // The header starts at the second column and may run into the right
      // margin, never past the page's edge.
      const int x = g.ColumnX[1] + g.Margin;
      canvas.TextOut(x, 2 * g.LineHeight,
                     FittedHeaderText(job.fileName, job.dateTime, canvas.PageNumber(), g.PageWidth - x,
                                      [&canvas](const std::string& t) { return canvas.TextWidth(t); }));
    }
    for (int c = 0; c < GridColumnCount; ++c) {
      canvas.TextOut(g.ColumnX[c] + g.Margin, (line + 4) * g.LineHeight, job.cellText(r, c));
    }
  }
  return canvas.EndDoc();
}

}  // namespace lumora
