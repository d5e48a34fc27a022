// lmr32: the program entry. One instance per user: a second start asks the
// running one to come forward and ends. Then the main window is made, its
// start-up runs, and the event loop runs until the window closes.
//
// Two options for checks and documentation, not for everyday use:
//   --dump-grid   print the grid's texts (as `lmrtool dump` does) and end
//   --grab FILE   save a picture of the main window to FILE and end
//   --grab-after MS   take that picture MS milliseconds after the start
//   --play        switch the projectors active and play once started
//   --wave FILE   the wave file of this run, as if chosen in the File menu
//   --clock int|ext|wave   the clock source of this run ("TC int", "TC ext" or "WAVE"),
//                 whatever the configuration says; not saved
#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controller/controller_commands.h"
#include "controller/program_tools.h"
#include "dde/engine_controls.h"
#include "dde/program_dde.h"
#include "editor/cue_grid.h"
#include "editor/grid_editing.h"
#include "devices/simulated_vexio_card.h"
#include "editor/cue_grid_model.h"
#include "lmrtime/lmrtime.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "playback/program_playback.h"
#include "playback/program_wave.h"
#include "shell/main_form.h"
#include "shell/settings_folder.h"
#include "shell/shell_program.h"
#include "shell/program_transport.h"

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

int main(int argc, char** argv) {
  // Before Qt starts any thread, so that every thread blocks the two signals.
  int signalFd = lumora::OpenTerminationSignalFd();
  // [VEXIO] Backend=simulated puts the card model on the bus; it must be
  // plugged in before the transport choice selects the bus.
  lumora::UseSimulatedVexioCard();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("LUMORA 3.2"));
  QApplication::setQuitOnLastWindowClosed(true);

  bool dumpGrid = false;
  bool play = false;
  int clockSource = -1;
  std::string waveFile;
  int grabAfterMs = 800;
  QString grabFile;
  std::vector<std::string> arguments;
  QStringList args = QApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--dump-grid")) {
      dumpGrid = true;
    } else if (args[i] == QLatin1String("--grab") && i + 1 < args.size()) {
      grabFile = args[++i];
    } else if (args[i] == QLatin1String("--grab-after") && i + 1 < args.size()) {
      grabAfterMs = std::max(0, args[++i].toInt());
    } else if (args[i] == QLatin1String("--play")) {
      play = true;
    } else if (args[i] == QLatin1String("--clock") && i + 1 < args.size()) {
      const QString v = args[++i];
      if (v == QLatin1String("int")) clockSource = 1;
      if (v == QLatin1String("ext")) clockSource = 0;
      if (v == QLatin1String("wave")) clockSource = 2;
    } else if (args[i] == QLatin1String("--wave") && i + 1 < args.size()) {
      waveFile = args[++i].toStdString();
    } else {
      arguments.push_back(args[i].toStdString());
    }
  }

  QString settingsFolder = lumora::SettingsFolder();
  QString socketPath = lumora::SingleInstanceSocketPath(settingsFolder);
  lumora::SingleInstanceServer instance;
  if (!dumpGrid && !lumora::BecomeFirstInstance(instance, socketPath, 1000)) return 0;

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
  lumora::ProgramTransport transport;
  if (!dumpGrid) {  // printing the grid needs no controller
    transport.Install(setup.hooks, link, hardware,
                      {settings.VexioActive, settings.VexioAddressIndex, settings.ComPort},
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
  program.Start();
  playback.Attach(program, state, transport.Drain());
  if (!dumpGrid) tools.Wire();
  if (lumora::PlaybackEngine* engine = playback.Engine()) {
    // The cursor's steps move the same projectors and clock that playback
    // shows; the display tick shows the column hint.
    program.UsePlaybackState(playback.Model(), engine->Clock());
    engine->Hooks().ColumnHint = [&program] { return program.Editing().CurrentHint(); };
    program.Editing().SetHintFromTimer(true);
    if (!dumpGrid) {
      engine->Hooks().CadenzLinkUp = [&dde] { return dde->Connected(); };
      engine->Hooks().PokeCadenz = [&dde](const std::string& item) { dde->PokeCadenz(item); };
      engine->Hooks().SendClockToCadenz = [&dde](lumora::ShowTime t) { dde->SendClockToCadenz(t); };
    }
  }
  wave.Attach(program, state, settingsFolder, playback.Model(), nullptr);
  if (playback.Engine()) wave.ConnectEngine(*playback.Engine());
  if (clockSource >= 0 && playback.Engine()) playback.Engine()->SelectClockSource(static_cast<std::uint8_t>(clockSource));
  if (dumpGrid) {
    DumpGrid(program);
    KILLLMRTIME();
    return 0;
  }
  program.WatchTerminationSignals(signalFd);

  lumora::TMainForm& form = program.Form();
  QObject::connect(&instance, &lumora::SingleInstanceServer::raiseRequested, &program,
                   &lumora::ShellProgram::BringToFront);
  form.show();
  if (!waveFile.empty()) wave.UseWaveFile(waveFile);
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
