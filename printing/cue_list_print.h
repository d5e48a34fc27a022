// The printed cue list: every grid row with its eleven cell texts, 60 rows
// a page under a header line, laid out in the printer's own units. The
// page arithmetic and the order of drawing live here, free of Qt; the
// printer itself is behind PrintCanvas.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "show/grid_text.h"

namespace lumora {

inline constexpr const char* PrintVersionText = "3.30 [07-07-98]";
inline constexpr int PrintRowsPerPage = 60;
inline constexpr int PrintLinesPerPage = 66;
inline constexpr const char* PrintFontName = "Arial";

// Where a page's text goes, in device units, computed once a job.
struct PrintGeometry {
  int LineHeight = 0;
  int PageWidth = 0;
  int Margin = 0;
  int GridWidth = 0;
  std::array<int, GridColumnCount> ColumnX{};
  int FontHeight = 0;
};

// pageWidth, pageHeight: the printable page; windowWidth: the main
// window's width in pixels; columnWidths: the grid's, in pixels.
PrintGeometry ComputePrintGeometry(int pageWidth, int pageHeight, int windowWidth,
                                   const std::array<int, GridColumnCount>& columnWidths);

// "KESTRON LUMORA   V3.30 [07-07-98]   File : NAME   Date : DATE        - PAGE -"
std::string PrintHeaderText(const std::string& fileName, const std::string& dateTime, int page);

// The header as it fits into width: a file name too long for the line is
// cut at its end, with "…", before anything else is lost, so the page
// number always stands. textWidth measures a text in the units of width.
std::string FittedHeaderText(const std::string& fileName, const std::string& dateTime, int page, int width,
                             const std::function<int(const std::string&)>& textWidth);

// What the printout needs of a printer.
class PrintCanvas {
 public:
  virtual ~PrintCanvas() = default;
  // False when the document cannot be started (then nothing is drawn).
  virtual bool BeginDoc() = 0;
  virtual void NewPage() = 0;
  // False when finishing the document failed.
  virtual bool EndDoc() = 0;
  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;
  virtual int PageNumber() const = 0;  // 1 on the first page
  virtual void SetFont(const char* family, int height) = 0;
  // text (UTF-8) with its top left corner at (x, y).
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  // How wide text (UTF-8) is in the font set last, in device units.
  virtual int TextWidth(const std::string& text) = 0;
};

struct PrintJob {
  std::string fileName;  // the show's file name without its folder
  std::string dateTime;  // the present date and time as the system writes them
  int windowWidth = 628;
  std::array<int, GridColumnCount> columnWidths{};
  int rowCount = 1;  // CueCount + 1: the cues and the entry row
  // The grid's text of a cell (UTF-8).
  std::function<std::string(int row, int col)> cellText;
};

// Prints the job; false when the canvas could not begin or end the document.
bool PrintCueList(PrintCanvas& canvas, const PrintJob& job);

}  // namespace lumora
