/*
 * Carries the printout's drawing calls over to a QPainter on a paged device, and renders a whole
 * job into a PDF in memory. Sizes and positions pass through in device pixels, so the device's
 * resolution and page layout must be set before printing starts. The painter is active only
 * between BeginDoc and EndDoc.
 */
#include "printing/painter_print_canvas.h"

#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>

namespace lumora {

bool PainterPrintCanvas::BeginDoc() {
  page_ = 1;
  return painter_.begin(&device_);
}

void PainterPrintCanvas::NewPage() {
  device_.newPage();
  ++page_;
}

bool PainterPrintCanvas::EndDoc() { return painter_.end(); }

int PainterPrintCanvas::PageWidth() const { return device_.width(); }
int PainterPrintCanvas::PageHeight() const { return device_.height(); }

void PainterPrintCanvas::SetFont(const char* family, int height) {
  QFont f(QString::fromLatin1(family));
  // Qt wants a pixel size above 0, and the computed height is 0 on a page lower than 132 units.
  f.setPixelSize(height > 0 ? height : 1);
  painter_.setFont(f);
}

void PainterPrintCanvas::TextOut(int x, int y, const std::string& text) {
  // The point is the text's top left corner, not its base line.
  QRect area(x, y, device_.width(), painter_.fontMetrics().height());
  // TextDontClip lets a text run beyond the rectangle, which here serves mainly to fix its top
  // left corner.
  painter_.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::fromStdString(text));
}

int PainterPrintCanvas::TextWidth(const std::string& text) {
  return painter_.fontMetrics().horizontalAdvance(QString::fromStdString(text));
}

void UsePrintoutPage(QPagedPaintDevice& device) {
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

std::string PrintDateText() {
  QLocale locale = QLocale::system();
  QDateTime now = QDateTime::currentDateTime();
  // The long time form of Qt names the time zone; the printout never did.
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  // "HH:mm:ss t" becomes "HH:mm:ss" once trimmed below.
  timeFormat.remove(QLatin1Char('t'));
  return (locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
          now.time().toString(timeFormat.trimmed()))
      .toStdString();
}

bool RenderCueListPdf(const PrintJob& job, QByteArray& pdf) {
  pdf.clear();
  QBuffer buffer(&pdf);
  if (!buffer.open(QIODevice::WriteOnly)) return false;
  bool ok;
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    UsePrintoutPage(writer);
    writer.setTitle(QString::fromStdString(job.fileName));
    PainterPrintCanvas canvas(writer);
    ok = PrintCueList(canvas, job);
  }
  buffer.close();
  // An empty result counts as a failure even when the painter reported none.
  return ok && !pdf.isEmpty();
}

}  // namespace lumora
