// The printout's canvas on a Qt paged device: a printer chosen in the
// print dialog, or a PDF writer. Units are the device's own pixels.
#pragma once

#include <QByteArray>
#include <QPainter>
#include <QString>

#include "printing/cue_list_print.h"

class QPagedPaintDevice;

namespace lumora {

class PainterPrintCanvas : public PrintCanvas {
 public:
  explicit PainterPrintCanvas(QPagedPaintDevice& device) : device_(device) {}

  bool BeginDoc() override;
  void NewPage() override;
  bool EndDoc() override;
  int PageWidth() const override;
  int PageHeight() const override;
  int PageNumber() const override { return page_; }
  void SetFont(const char* family, int height) override;
  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;

 private:
  QPagedPaintDevice& device_;
  QPainter painter_;
  int page_ = 1;
};

// The page every printout is laid out on, the window's and lmrtool's
// alike: A4 upright, the whole sheet as the page (the printout keeps its
// own margin), 1200 dots an inch. A printer gets it before its dialog,
// where the user may still choose another paper.
void UsePrintoutPage(QPagedPaintDevice& device);

// The present date and time as the header shows them: the system's short
// date and its time with seconds.
std::string PrintDateText();

// The printout as a PDF of A4 pages (no page margins of its own; the
// printout keeps its margin). False when Qt could not draw it.
bool RenderCueListPdf(const PrintJob& job, QByteArray& pdf);

}  // namespace lumora
