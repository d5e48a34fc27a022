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
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "devices/simulated_vexio_card.h"
#include "editor/cue_grid_model.h"
#include "lmrtime/lmrtime.h"
#include "platform/locale_language.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "shell/command_line.h"
#include "shell/diagnostic_messages.h"
#include "shell/main_form.h"
#include "shell/program.h"
#include "shell/settings_folder.h"
#include "shell/show_handover.h"

namespace {

void DumpGrid(lumora::ShellProgram& program) {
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

}  // namespace

// What -platform names on the raw command line, else QT_QPA_PLATFORM.
std::string PlatformName(const std::vector<std::string>& raw) {
  for (std::size_t i = 0; i + 1 < raw.size(); ++i) {
    if (raw[i] == "-platform" || raw[i] == "--platform") return raw[i + 1];
  }
  const char* env = std::getenv("QT_QPA_PLATFORM");
  return env != nullptr ? env : "";
}

int main(int argc, char** argv) {
  const lumora::UiLanguage language = lumora::UiLanguageFromEnvironment();
  const std::vector<std::string> raw(argv + 1, argv + argc);
  // Answered before Qt looks for a display or any window exists.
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
  const bool diagnostic = std::find(raw.begin(), raw.end(), "--dump-grid") != raw.end();
  // Before Qt starts any thread, so that every thread blocks the two
  // signals. A diagnostic run keeps nothing, so there the signals keep
  // their default action and end it at any moment.
  int signalFd = diagnostic ? -1 : lumora::OpenTerminationSignalFd();
  // [VEXIO] Backend=simulated puts the card model on the bus; it must be
  // plugged in before the transport choice selects the bus.
  lumora::UseSimulatedVexioCard();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("LUMORA 3.2"));
  QApplication::setQuitOnLastWindowClosed(true);

  std::vector<std::string> given;
  QStringList args = QApplication::arguments();
  for (int i = 1; i < args.size(); ++i) given.push_back(args[i].toStdString());
  const lumora::Lmr32Options options = lumora::ParseLmr32Arguments(given);
  if (!options.error.empty()) {
    std::fputs(lumora::Lmr32UsageErrorText(language, options.error).c_str(), stderr);
    return 2;
  }
  const bool dumpGrid = options.dumpGrid;
  const bool play = options.play;
  const int clockSource = options.clockSource;
  const int grabAfterMs = options.grabAfterMs;
  const QString grabFile = QString::fromStdString(options.grabFile);
  const std::vector<std::string>& arguments = options.shows;
  const std::string& waveFile = options.waveFile;

  QString settingsFolder = lumora::SettingsFolder();
  QString socketPath = lumora::SingleInstanceSocketPath(settingsFolder);
  lumora::SingleInstanceServer instance;
  if (!dumpGrid) {
    switch (lumora::BecomeFirstInstance(instance, socketPath, 1000)) {
      case lumora::InstanceStart::First: break;
      case lumora::InstanceStart::HandedOver:
        // The running program came forward; a show named here is opened
        // there. One that does not know the request yet has at least come
        // forward, so this start ends without error either way.
        if (!options.shows.empty())
          lumora::HandShowToRunningInstance(socketPath, QString::fromStdString(options.shows.front()), 1000);
        return 0;
      case lumora::InstanceStart::Unsafe:
        // Said on stderr at once, before any start-up box can hold the
        // program up, and in a box once start-up's boxes can be shown;
        // this run goes on alone.
        std::fprintf(stderr, "lmr32: %s\n",
                     lumora::UnsafeInstanceText(lumora::UiLanguageFromEnvironment(), instance.Problem()).c_str());
        break;
    }
  }

  lumora::DiagnosticMessages diagnosticMessages;
  lumora::Program program({.settingsFolder = settingsFolder,
                           .shows = arguments,
                           .lookOnly = dumpGrid,
                           .messages = dumpGrid ? &diagnosticMessages : nullptr,
                           .clockSource = clockSource});
  program.Start(signalFd);
  if (dumpGrid) {
    // A show it could not take was told on stderr; no grid follows.
    const bool failed = diagnosticMessages.ErrorShown();
    if (!failed) DumpGrid(program.Shell());
    KILLLMRTIME();
    return failed ? 1 : 0;
  }
  if (!instance.Problem().empty()) {
    // Told from the running loop, where a signal can end the program in
    // the middle of the box.
    lumora::ShellProgram& shell = program.Shell();
    const std::string text = lumora::UnsafeInstanceText(program.State().Language, instance.Problem());
    QTimer::singleShot(0, &shell, [&shell, text] {
      shell.Messages().ShowMessage(lumora::MsgKind::Warning, lumora::MsgButtons::Ok, text);
    });
  }

  lumora::TMainForm& form = program.Shell().Form();
  QObject::connect(&instance, &lumora::SingleInstanceServer::raiseRequested, &program.Shell(),
                   &lumora::ShellProgram::BringToFront);
  lumora::AcceptHandedShows(instance, program.Shell());
  form.show();
  if (!waveFile.empty()) program.Wave().UseWaveFile(waveFile);
  if (play) QTimer::singleShot(0, &form, [&program] { program.Playback().PressSyncAndPlay(); });

  if (!grabFile.isEmpty()) {
    QTimer::singleShot(grabAfterMs, &form, [&form, grabFile] {
      bool saved = form.grab().save(grabFile);
      std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(grabFile));
      form.close();
    });
  }
  return app.exec();
}
