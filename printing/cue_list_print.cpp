#include "printing/cue_list_print.h"

#include <cstdio>

namespace lumora {

PrintGeometry ComputePrintGeometry(int pageWidth, int pageHeight, int windowWidth,
                                   const std::array<int, GridColumnCount>& columnWidths) {
  PrintGeometry g;
  g.LineHeight = pageHeight / PrintLinesPerPage;
  g.PageWidth = pageWidth;
  g.Margin = g.PageWidth / 10;
  g.GridWidth = windowWidth <= 628 ? 590 : windowWidth - 38;
  const long long usable = g.PageWidth - 2LL * g.Margin;
  g.ColumnX[0] = 0;
  for (int c = 0; c + 1 < GridColumnCount; ++c) {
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

bool PrintCueList(PrintCanvas& canvas, const PrintJob& job) {
  if (!canvas.BeginDoc()) return false;
  canvas.TextOut(0, 0, " ");
  const PrintGeometry g =
      ComputePrintGeometry(canvas.PageWidth(), canvas.PageHeight(), job.windowWidth, job.columnWidths);
  canvas.SetFont(PrintFontName, g.FontHeight);
  for (int r = 0; r < job.rowCount; ++r) {
    const int line = r % PrintRowsPerPage;
    if (line == 0) {
      if (r > 0) canvas.NewPage();
      canvas.TextOut(g.ColumnX[1] + g.Margin, 2 * g.LineHeight,
                     PrintHeaderText(job.fileName, job.dateTime, canvas.PageNumber()));
    }
    for (int c = 0; c < GridColumnCount; ++c) {
      canvas.TextOut(g.ColumnX[c] + g.Margin, (line + 4) * g.LineHeight, job.cellText(r, c));
    }
  }
  return canvas.EndDoc();
}

}  // namespace lumora
