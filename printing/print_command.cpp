#include "printing/print_command.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTableView>
#include <filesystem>

#include "printing/painter_print_canvas.h"

namespace lumora {

bool QtPrintDialogService::Execute(QPrinter& printer) {
  QPrintDialog dialog(&printer, parent_);
  return dialog.exec() == QDialog::Accepted;
}

PrintJob GridPrintJob(const QTableView& grid, int windowWidth, const std::string& fileName, int rowCount,
                      std::function<std::string(int row, int col)> cellText) {
  PrintJob job;
  job.fileName = fileName;
  job.dateTime = PrintDateText();
  job.windowWidth = windowWidth;
  for (int c = 0; c < GridColumnCount; ++c) job.columnWidths[c] = grid.columnWidth(c);
  job.rowCount = rowCount;
  job.cellText = std::move(cellText);
  return job;
}

std::string PrintoutFileFor(const std::string& show) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(show, ec);
  if (ec) full = show;
  return full.replace_extension(".pdf").string();
}

const char* PrintFailedText(UiLanguage lang) {
  return PickText(lang, "Drucken nicht möglich.", "Printing not possible.", "Afdrukken niet mogelijk.");
}

bool CueListPrinter::DruckenClick() {
  QPrinter printer(QPrinter::HighResolution);
  // Printing to a file starts beside the show, under its name; a printer
  // chosen in the dialog drops the file name again. Set first: it picks
  // the output format, which the page settings below belong to.
  printer.setOutputFileName(QString::fromStdString(PrintoutFileFor(show_())));
  // Laid out as lmrtool print lays out its PDF, unless the dialog changes
  // the paper: the whole sheet is the page, the printout keeps its margin.
  printer.setFullPage(true);
  printer.setResolution(1200);
  UsePrintoutPage(printer);
  // The range and the number of copies chosen in the dialog are not used.
  if (!dialog_.Execute(printer)) return false;
  PainterPrintCanvas canvas(printer);
  if (!PrintCueList(canvas, job_())) {
    messages_.ShowMessage(MsgKind::Error, MsgButtons::Ok, PrintFailedText(lang_));
    return false;
  }
  return true;
}

}  // namespace lumora
