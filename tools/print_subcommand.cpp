// lmrtool print: the cue list printout of a show written as a PDF file,
// without opening a window.
#include <QByteArray>
#include <QGuiApplication>
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "base/durable_file.h"
#include "platform/locale_language.h"
#include "printing/painter_print_canvas.h"
#include "shell/resize_rule.h"
#include "show/grid_text.h"
#include "show/show_file.h"
#include "tools/subcommand.h"

namespace lumora::tool {
namespace {

constexpr int MaxWindowWidth = 3628;  // the main window's largest width

int Fail(UiLanguage lang, const std::string& de, const std::string& en, const std::string& nl) {
  std::cerr << "lmrtool print: " << PickText(lang, de.c_str(), en.c_str(), nl.c_str()) << "\n";
  return 2;
}

bool ParseWidth(const std::string& text, int& width) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, width);
  return ec == std::errc() && ptr == end && width > 0 && width <= MaxWindowWidth;
}

int RunPrint(const std::vector<std::string>& args) {
  const UiLanguage lang = UiLanguageFromEnvironment();
  std::vector<std::string> files;
  int width = BaseWindowWidth;
  bool seconds = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--width") {
      if (i + 1 >= args.size() || !ParseWidth(args[i + 1], width)) {
        return Fail(lang, "--width braucht eine Breite von 1 bis 3628 Pixeln",
                    "--width needs a width of 1 to 3628 pixels", "--width vraagt een breedte van 1 tot 3628 pixels");
      }
      ++i;
    } else if (a == "--seconds") {
      seconds = true;
    } else if (!a.empty() && a[0] == '-') {
      return Fail(lang, "unbekannte Option '" + a + "'", "unknown option '" + a + "'", "onbekende optie '" + a + "'");
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    return Fail(lang, "Aufruf: lmrtool print SHOW.LMR AUS.pdf [--width PIXEL] [--seconds]",
                "usage: lmrtool print SHOW.LMR OUT.pdf [--width PIXELS] [--seconds]",
                "gebruik: lmrtool print SHOW.LMR UIT.pdf [--width PIXELS] [--seconds]");
  }
  const std::string& show = files[0];
  const std::string& out = files[1];

  CueTable table;
  ShowDocument doc;
  doc.CurrentFileName = show;
  if (!PathExists(show)) {
    return Fail(lang, "Datei " + show + " nicht gefunden", "file " + show + " not found",
                "bestand " + show + " niet gevonden");
  }
  if (!LoadFile(doc, table))
    return Fail(lang, show + ": " + NoShowFileText, show + ": " + NoShowFileText, show + ": " + NoShowFileText);

  // Drawing text needs the font database of a GUI application, but no
  // display: the offscreen platform serves when none was chosen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The printout speaks for itself through its exit status and its own
  // messages; Qt's notes about the session (no runtime folder and the
  // like) are not the user's business here.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << "lmrtool print: " << text.toStdString() << "\n";
  });
  static int argc = 1;
  static char arg0[] = "lmrtool";
  static char* argv[] = {arg0, nullptr};
  QGuiApplication app(argc, argv);

  PrintJob job;
  job.fileName = FileNamePart(show);
  job.dateTime = PrintDateText();
  job.windowWidth = width;
  const ResizeLayout layout = ComputeResizeLayout(width);
  for (int c = 0; c < GridColumnCount; ++c) job.columnWidths[c] = layout.columnWidths[c];
  job.rowCount = table.CueCount() + 1;
  job.cellText = [&table, seconds](int row, int col) { return CellText(table, row, col, seconds); };

  QByteArray pdf;
  if (!RenderCueListPdf(job, pdf)) {
    return Fail(lang, "die Druckausgabe konnte nicht erzeugt werden", "the printout could not be made",
                "de afdruk kon niet worden gemaakt");
  }
  // Written beside OUT first and renamed over it when complete, so a
  // failure leaves no partial file behind.
  std::string reason;
  if (!ReplaceFileDurably(out, std::vector<std::uint8_t>(pdf.begin(), pdf.end()), std::string{}, &reason)) {
    return Fail(lang, out + " kann nicht geschrieben werden: " + reason, "cannot write " + out + ": " + reason,
                out + " kan niet worden geschreven: " + reason);
  }
  return 0;
}

const Register Print({
    "print",
    "write the printed cue list of a show as a PDF file",
    "Usage: lmrtool print SHOW.LMR OUT.pdf [--width PIXELS] [--seconds]\n"
    "Writes the cue list printout of SHOW.LMR to OUT.pdf on A4 pages: every\n"
    "grid row (every cue, then the blank entry row) with its eleven cell\n"
    "texts, 60 rows a page, each page under a header with the file name, the\n"
    "date and the page number.\n"
    "  --width PIXELS  lay the columns out as the grid of a main window that\n"
    "                  wide shows them (default 628; narrower gives the same)\n"
    "  --seconds       times in the seconds form (sssss.xx) instead of mm:ss.xx\n"
    "Exit status 2 when SHOW.LMR is missing or no show file, or OUT.pdf cannot\n"
    "be written; OUT.pdf is then left as it was.\n",
    RunPrint,
});

}  // namespace
}  // namespace lumora::tool
