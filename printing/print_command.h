// "Print..." and the print button of the main window: the print dialog,
// then the cue list on the printer chosen there (a PDF file included).
#pragma once

#include <functional>
#include <string>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "printing/cue_list_print.h"

class QPrinter;
class QTableView;
class QWidget;

namespace lumora {

// The print dialog; tests script its answer.
class PrintDialogService {
 public:
  virtual ~PrintDialogService() = default;
  // Shows the dialog for printer; true when the user confirmed.
  virtual bool Execute(QPrinter& printer) = 0;
};

class QtPrintDialogService : public PrintDialogService {
 public:
  explicit QtPrintDialogService(QWidget* parent) : parent_(parent) {}
  bool Execute(QPrinter& printer) override;

 private:
  QWidget* parent_;
};

// The printout of the grid as it stands: its column widths and cell
// texts, the window's width, the show's file name and the present time.
PrintJob GridPrintJob(const QTableView& grid, int windowWidth, const std::string& fileName, int rowCount,
                      std::function<std::string(int row, int col)> cellText);

// Where the dialog offers to write a PDF of the show: the show's name with
// ".pdf" in place of its extension, in the show's folder (the current
// folder for a name without one).
std::string PrintoutFileFor(const std::string& show);

// A message for a printout that could not be made, in the user's language.
const char* PrintFailedText(UiLanguage lang);

class CueListPrinter {
 public:
  // job: the printout of the show as it stands when asked; show: the
  // show's file name then, for the PDF file the dialog offers.
  CueListPrinter(PrintDialogService& dialog, MessageBoxService& messages, UiLanguage lang,
                 std::function<PrintJob()> job, std::function<std::string()> show)
      : dialog_(dialog), messages_(messages), lang_(lang), job_(std::move(job)), show_(std::move(show)) {}

  // DruckenClick. Returns true when something was printed.
  bool DruckenClick();

 private:
  PrintDialogService& dialog_;
  MessageBoxService& messages_;
  UiLanguage lang_;
  std::function<PrintJob()> job_;
  std::function<std::string()> show_;
};

}  // namespace lumora
