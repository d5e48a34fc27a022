// lmr32: the program entry. --help and --version answer before anything
// else; without a display the program says so in one line. One instance
// per user: a second start asks the running one to come forward and ends.
// Then the main window is made, its start-up runs, and the event loop runs
// until the window closes.
//
// Two options for checks and documentation, not for everyday use:
//   --dump-grid   print the grid's texts (as `lmrtool dump` does) and end;
//                 a message goes to stderr and ends it with status 1
//   --grab FILE   save a picture of the main window to FILE and end
//   --grab-after MS   take that picture MS milliseconds after the start
//   --play        switch the projectors active and play once started
//   --wave FILE   the wave file of this run, as if chosen in the File menu
//   --clock int|ext|wave   the clock source of this run ("TC int", "TC ext" or "WAVE"),
//                 whatever the configuration says; not saved
//   --controller none   rehearse without a controller for this run
//   --projection  open the projection window once started
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/simulated_vexio_card.h"
#include "editor/cue_grid_model.h"
#include "lmrtime/lmrtime.h"
#include "platform/locale_language.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "projection/projection_window.h"
#include "shell/command_line.h"
#include "shell/diagnostic_messages.h"
#include "shell/main_form.h"
#include "shell/program.h"
#include "shell/settings_folder.h"
#include "shell/show_handover.h"

namespace {

using lumora::UiLanguage;

// What -platform names on the raw command line, else QT_QPA_PLATFORM.
std::string PlatformName(const std::vector<std::string>& raw) {
  for (std::size_t i = 0; i + 1 < raw.size(); ++i) {
    if (raw[i] == "-platform" || raw[i] == "--platform") return raw[i + 1];
  }
  const char* env = std::getenv("QT_QPA_PLATFORM");
  return env != nullptr ? env : "";
}

// --help and --version, and the missing display: answered before Qt looks
// for a display or any window exists. The exit status, or nullopt when the
// program is to start.
std::optional<int> AnswerBeforeQt(const std::vector<std::string>& raw, UiLanguage language) {
  if (lumora::AsksForHelpOrVersion(raw)) {
    lumora::Lmr32Options o = lumora::ParseLmr32Arguments(raw);
    std::fputs(o.help ? lumora::Lmr32HelpText(language).c_str() : lumora::Lmr32VersionText(LUMORA_VERSION).c_str(),
               stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!lumora::HasDisplay(PlatformName(raw), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
    std::fputs(lumora::NoDisplayText(language).c_str(), stderr);
    return 1;
  }
  return std::nullopt;
}

// The options as Qt left them (it takes its own, such as -platform).
// The arguments as given, less Qt's own options (QApplication has taken
// those out of argv): show and wave names are bytes, and need not be UTF-8.
lumora::Lmr32Options ParseOptions(int argc, char** argv) {
  const std::vector<std::string> given(argv + 1, argv + argc);
  return lumora::ParseLmr32Arguments(given);
}

// One instance per user: a second start asks the running one to come
// forward (handing it the show named here) and ends with status 0. An
// instance socket that cannot be trusted is said on stderr at once, before
// any start-up box can hold the program up; this run then goes on alone.
std::optional<int> BecomeTheOnlyInstance(lumora::SingleInstanceServer& instance, const QString& settingsFolder,
                                         const lumora::Lmr32Options& options) {
  const QString socketPath = lumora::SingleInstanceSocketPath(settingsFolder);
  switch (lumora::BecomeFirstInstance(instance, socketPath, 1000)) {
    case lumora::InstanceStart::First: break;
    case lumora::InstanceStart::HandedOver:
      // One that does not know the request yet has at least come forward,
      // so this start ends without error either way.
      if (!options.shows.empty())
        lumora::HandShowToRunningInstance(socketPath, options.shows.front(), 1000);
      return 0;
    case lumora::InstanceStart::Unsafe:
      std::fprintf(stderr, "lmr32: %s\n",
                   lumora::UnsafeInstanceText(lumora::UiLanguageFromEnvironment(), instance.Problem()).c_str());
      break;
  }
  return std::nullopt;
}

// --dump-grid: the grid's texts and the cue count on stdout; status 1 when
// the show could not be taken (that was told on stderr, no grid follows).
int DumpGrid(lumora::ShellProgram& program, const lumora::DiagnosticMessages& messages) {
  const bool failed = messages.ErrorShown();
  if (!failed) {
    lumora::CueGridModel& model = program.GridModel();
    for (int row = 0; row < model.rowCount(); ++row) {
      std::string line;
      for (int col = 0; col < model.columnCount(); ++col) {
        if (col > 0) line += '\t';
        line += model.index(row, col).data().toString().toStdString();
      }
      std::printf("%s\n", line.c_str());
    }
    std::printf("%s\n", program.Form().CueanzBar()->text().toStdString().c_str());
  }
  KILLLMRTIME();
  return failed ? 1 : 0;
}

// The untrusted instance socket, told again in a box from the running
// loop, where a signal can end the program in the middle of the box.
void TellUnsafeInstance(lumora::Program& program, const lumora::SingleInstanceServer& instance) {
  if (instance.Problem().empty()) return;
  lumora::ShellProgram& shell = program.Shell();
  const std::string text = lumora::UnsafeInstanceText(program.State().Language, instance.Problem());
  QTimer::singleShot(0, &shell, [&shell, text] {
    shell.Messages().ShowMessage(lumora::MsgKind::Warning, lumora::MsgButtons::Ok, text);
  });
}

// A later start's requests (come forward, open a show) reach this one.
void AcceptLaterStarts(lumora::SingleInstanceServer& instance, lumora::ShellProgram& shell) {
  QObject::connect(&instance, &lumora::SingleInstanceServer::raiseRequested, &shell,
                   &lumora::ShellProgram::BringToFront);
  lumora::AcceptHandedShows(instance, shell);
}

// The picture --grab saves: the main window, and beside it the projection
// window when that is open (scaled to the main window's height), so that a
// screenshot shows both what the user works with and what the audience sees.
QImage GrabWindows(lumora::Program& program) {
  const QImage main = program.Shell().Form().grab().toImage();
  lumora::ProjectionWindow* projection = program.Projection().Window();
  if (projection == nullptr || !projection->isVisible()) return main;
  projection->Redraw();
  const QImage shown = projection->grab().toImage().scaledToHeight(main.height(), Qt::SmoothTransformation);
  QImage both(main.width() + shown.width(), main.height(), QImage::Format_RGB32);
  both.fill(Qt::black);
  QPainter painter(&both);
  painter.drawImage(0, 0, main);
  painter.drawImage(main.width(), 0, shown);
  return both;
}

// --wave, --projection, --play and --grab: what this run does once the
// window is shown.
void RunOptions(lumora::Program& program, const lumora::Lmr32Options& options) {
  lumora::TMainForm& form = program.Shell().Form();
  // From inside the event loop, as every box of start-up: a refusal's box
  // must not keep a signal from ending the program.
  if (!options.waveFile.empty()) {
    QTimer::singleShot(0, &form, [&program, file = options.waveFile] { program.Wave().UseWaveFile(file); });
  }
  if (options.projection) QTimer::singleShot(0, &form, [&program] { program.Projection().Open(); });
  if (options.play) QTimer::singleShot(0, &form, [&program] { program.Playback().PressSyncAndPlay(); });
  if (!options.grabFile.empty()) {
    const QString file = QString::fromStdString(options.grabFile);
    QTimer::singleShot(options.grabAfterMs, &form, [&program, &form, file] {
      bool saved = GrabWindows(program).save(file);
      std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
      form.close();
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  const UiLanguage language = lumora::UiLanguageFromEnvironment();
  const std::vector<std::string> raw(argv + 1, argv + argc);
  if (std::optional<int> status = AnswerBeforeQt(raw, language)) return *status;
  // A diagnostic run keeps nothing, so there the two termination signals
  // keep their default action and end it at any moment; otherwise they are
  // blocked before Qt starts any thread, so that every thread blocks them.
  const bool diagnostic = std::find(raw.begin(), raw.end(), "--dump-grid") != raw.end();
  const int signalFd = diagnostic ? -1 : lumora::OpenTerminationSignalFd();
  // [VEXIO] Backend=simulated puts the card model on the bus; it must be
  // plugged in before the transport choice selects the bus.
  lumora::UseSimulatedVexioCard();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("LUMORA 3.2"));
  QApplication::setQuitOnLastWindowClosed(true);
  const lumora::Lmr32Options options = ParseOptions(argc, argv);
  if (!options.error.empty()) {
    std::fputs(lumora::Lmr32UsageErrorText(language, options.error).c_str(), stderr);
    return 2;
  }

  const QString settingsFolder = lumora::SettingsFolder();
  lumora::SingleInstanceServer instance;
  if (!options.dumpGrid) {
    if (std::optional<int> status = BecomeTheOnlyInstance(instance, settingsFolder, options)) return *status;
  }

  lumora::DiagnosticMessages diagnosticMessages;
  lumora::Program program({.settingsFolder = settingsFolder,
                           .shows = options.shows,
                           .lookOnly = options.dumpGrid,
                           .messages = options.dumpGrid ? &diagnosticMessages : nullptr,
                           .clockSource = options.clockSource,
                           .ltcDevice = options.ltcDevice,
                           .ltcOffset = options.ltcOffset,
                           .noController = options.noController});
  program.Start(signalFd);
  if (options.dumpGrid) return DumpGrid(program.Shell(), diagnosticMessages);

  TellUnsafeInstance(program, instance);
  AcceptLaterStarts(instance, program.Shell());
  program.Shell().Form().show();
  RunOptions(program, options);
  return app.exec();
}
