// How long opening a show of 2000 cues takes in the main window: reading
// the file into the table, the grid following the table's notices, and
// the first paint of the rows on screen. Prints the figures; asserts none.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "editor/cue_grid.h"
#include "editor/cue_grid_model.h"
#include "platform/scripted_ui_services.h"
#include "shell/main_form.h"
#include "shell/shell_program.h"
#include "show/show_file.h"

// Writes a generated show into a temporary folder, starts the whole program on it, then clears and
// reloads that file 20 times, timing only the load and the paint.
int main(int argc, char** argv) {
  // Qt picks its platform when QApplication is constructed, so this must come first; a non-empty
  // value already set is kept.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  QTemporaryDir home;
  qputenv("LUMORA_HOME", home.path().toUtf8());

  lumora::CueTable source;
  for (int i = 0; i < 2000; ++i) {
    lumora::CueRecord r = lumora::BlankCue();
    r.Type = static_cast<std::uint8_t>(1 + i % 15);
    r.Time = 20 * i;
    // Sets exactly one of 16 bits, going round: cue 17 gives 1 << 1 = 2.
    r.Target = static_cast<std::uint16_t>(1u << (i % 16));
    r.Param = static_cast<std::uint8_t>(i % 80);
    source[i] = r;
  }
  source[2000] = lumora::BlankCue();
  source.SetCueCount(2000);
  std::string path = (home.path() + QStringLiteral("/big.LMR")).toStdString();
  std::vector<std::uint8_t> bytes = lumora::ShowBytes(source, false);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  lumora::ShellState state;
  lumora::Settings settings;
  lumora::ScriptedMessageBoxService boxes;
  lumora::ScriptedFileDialogService dialogs;
  lumora::ProgramSetup setup;
  setup.settingsFolder = home.path();
  // The setup keeps bare pointers, so both services are declared before the program and outlive
  // it.
  setup.messages = &boxes;
  setup.dialogs = &dialogs;
  lumora::ShellProgram program(state, settings, setup);
  program.Start();
  program.Form().show();
  QApplication::processEvents();

  const int rounds = 20;
  double total = 0, worst = 0;
  for (int i = 0; i < rounds; ++i) {
    // Runs with its queued events before the timer starts, so its cost stays out of the figure.
    program.Commands().NeueDatei1Click();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    program.Files().CurrentFileName = path;
    program.Commands().LoadFile(path, false);
    // Paints at once instead of queueing, so the paint falls inside the measured time.
    program.Form().repaint();
    QApplication::processEvents();
    double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    total += ms;
    if (ms > worst) worst = ms;
  }
  std::printf(
      "open a show of %d cues into the grid (load, refresh, paint): mean %.2f ms, worst %.2f ms over %d rounds\n",
      program.Table().CueCount(), total / rounds, worst, rounds);
  program.Table().SetModified(false);
  // Any message box shown during the run makes the exit code 1.
  return boxes.Shown().empty() ? 0 : 1;
}
