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

#include "controller/controller_commands.h"
#include "devices/simulated_vexio_card.h"
#include "editor/cue_grid.h"
#include "editor/cue_grid_model.h"
#include "editor/grid_editing.h"
#include "lmrtime/lmrtime.h"
#include "platform/locale_language.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "shell/command_line.h"
#include "shell/diagnostic_messages.h"
#include "shell/engine_controls.h"
#include "shell/main_form.h"
#include "shell/program_dde.h"
#include "shell/program_playback.h"
#include "shell/program_tools.h"
#include "shell/program_transport.h"
#include "shell/program_wave.h"
#include "shell/settings_folder.h"
#include "shell/shell_program.h"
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

  // The arguments as given, less Qt's own options: show and wave names are
  // bytes, and need not be UTF-8.
  const std::vector<std::string> given(argv + 1, argv + argc);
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
        if (!options.shows.empty()) lumora::HandShowToRunningInstance(socketPath, options.shows.front(), 1000);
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

  lumora::ShellState state;
  lumora::Settings settings;
  lumora::ControllerLink link;
  lumora::HardwareIdentity hardware;
  lumora::ShellProgram* running = nullptr;
  lumora::ProgramSetup setup;
  setup.settingsFolder = settingsFolder;
  setup.arguments = arguments;
  setup.link = &link;
  setup.hardware = &hardware;
  lumora::DiagnosticMessages diagnosticMessages;
  if (dumpGrid) {
    setup.diagnostic = true;
    setup.messages = &diagnosticMessages;
  }
  lumora::ProgramTransport transport;
  if (!dumpGrid) {  // printing the grid needs no controller
    transport.Install(
        setup.hooks, link, hardware, {settings.VexioActive, settings.VexioAddressIndex, settings.ComPort},
        [&running]() -> lumora::MessageBoxService& { return running->Messages(); },
        [&state] { return state.Language; });
  }
  setup.hooks.InitTimerLibrary = [] { INITLMRTIME(1); };
  setup.hooks.ConfigurationRead = [&settings](bool fileValid) {
    if (fileValid) SETCLKON(0);
    SETVEXIOADR(lumora::VexioAddressTable[settings.VexioAddressIndex & 7]);
  };
  setup.hooks.StartTenMsTimer = [] { MAKE10MSTIMER(); };
  setup.hooks.KillTimerLibrary = [] { KILLLMRTIME(); };
  std::unique_ptr<lumora::ProgramControls> controls;
  std::unique_ptr<lumora::ProgramDde> dde;
  if (!dumpGrid) setup.hooks.SetupDde = [&dde] { dde->SetupDde(); };
  // The cursor's and the time bar's locate of the clock goes through the
  // cadenz AV link, which decides from the clock source whether it applies.
  if (!dumpGrid) setup.hooks.SendClockToCadenz = [&dde](std::int32_t t) { dde->SendClockToCadenz(t); };
  lumora::ProgramPlayback playback(link, hardware, settings);
  playback.Install(setup.hooks);
  lumora::ProgramWave wave;
  wave.Install(setup.hooks);
  lumora::ShellProgram program(state, settings, setup);
  running = &program;
  controls = std::make_unique<lumora::EngineControls>(playback, link);
  dde = std::make_unique<lumora::ProgramDde>(program, state, settings, *controls);
  lumora::ProgramControllerTools tools(program, state, settings, link, hardware, *controls);
  program.WatchTerminationSignals(signalFd);
  program.Start();
  playback.Attach(program, state, transport.Drain());
  if (!dumpGrid) tools.Wire();
  if (lumora::PlaybackEngine* engine = playback.Engine()) {
    // The cursor's steps move the same projectors and clock that playback
    // shows; the display tick shows the column hint.
    program.UsePlaybackState(playback.Model(), engine->Clock());
    engine->Hooks().ColumnHint = [&program] { return program.Editing().CurrentHint(); };
    program.Editing().SetHintFromTimer(true);
    program.onClockSourceChosen = [engine](std::uint8_t source) { engine->SelectClockSource(source); };
    if (!dumpGrid) {
      engine->Hooks().CadenzLinkUp = [&dde] { return dde->Connected(); };
      engine->Hooks().PokeCadenz = [&dde](const std::string& item) { dde->PokeCadenz(item); };
      engine->Hooks().SendClockToCadenz = [&dde](lumora::ShowTime t) { dde->SendClockToCadenz(t); };
    }
  }
  wave.Attach(program, state, settingsFolder, playback.Model(), nullptr);
  if (playback.Engine()) wave.ConnectEngine(*playback.Engine());
  if (clockSource >= 0 && playback.Engine())
    playback.Engine()->SelectClockSource(static_cast<std::uint8_t>(clockSource));
  if (dumpGrid) {
    // A show it could not take was told on stderr; no grid follows.
    const bool failed = diagnosticMessages.ErrorShown();
    if (!failed) DumpGrid(program);
    KILLLMRTIME();
    return failed ? 1 : 0;
  }
  if (!instance.Problem().empty()) {
    // Told from the running loop, where a signal can end the program in
    // the middle of the box.
    const std::string text = lumora::UnsafeInstanceText(state.Language, instance.Problem());
    QTimer::singleShot(0, &program, [&program, text] {
      program.Messages().ShowMessage(lumora::MsgKind::Warning, lumora::MsgButtons::Ok, text);
    });
  }

  lumora::TMainForm& form = program.Form();
  QObject::connect(&instance, &lumora::SingleInstanceServer::raiseRequested, &program,
                   &lumora::ShellProgram::BringToFront);
  lumora::AcceptHandedShows(instance, program);
  form.show();
  // From inside the event loop, as every box of start-up: a refusal's box
  // must not keep a signal from ending the program.
  if (!waveFile.empty()) QTimer::singleShot(0, &form, [&wave, waveFile] { wave.UseWaveFile(waveFile); });
  if (play) QTimer::singleShot(0, &form, [&playback] { playback.PressSyncAndPlay(); });

  if (!grabFile.isEmpty()) {
    QTimer::singleShot(grabAfterMs, &form, [&form, grabFile] {
      bool saved = form.grab().save(grabFile);
      std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(grabFile));
      form.close();
    });
  }
  return app.exec();
}
