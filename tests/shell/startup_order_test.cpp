// The fixed order of start-up and shutdown, and where each stops early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/startup.h"

namespace lumora {
namespace {

// Writes down every step as it runs; the answers of the steps that decide
// something are set per case.
class Recorder : public StartupSteps, public ShutdownSteps {
 public:
  // These defaults describe a run in which nothing stops early; a case changes the one answer it
  // is about before the run.
  bool tableReady = true;
  bool transportFound = true;
  bool mayClose = true;
  // The labels in order of the calls. The tests compare the whole list, so a step that is missing,
  // repeated, extra or moved fails alike.
  std::vector<std::string> ran;

  void ChooseLanguage() override { ran.push_back("language"); }
  bool PrepareCueTable() override {
    // The label is written before the answer is given, so a step that refuses still shows up in
    // the list. SelectTransport and SaveChangesQuery do the same.
    ran.push_back("table");
    return tableReady;
  }
  void ClearFillerBuffer() override { ran.push_back("filler"); }
  void InitTimerLibrary() override { ran.push_back("INITLMRTIME"); }
  void ReadConfiguration() override { ran.push_back("config"); }
  void ShowNewFileName() override { ran.push_back("NONAME"); }
  void ShowClockSource() override { ran.push_back("clock source"); }
  void SetBaseColumnWidths() override { ran.push_back("columns"); }
  void CreateProjectorControls() override { ran.push_back("projectors"); }
  void RestorePlacement() override { ran.push_back("placement"); }
  void ShowEmptyTable() override { ran.push_back("empty table"); }
  bool SelectTransport() override {
    ran.push_back("transport");
    return transportFound;
  }
  void DisableModeButtons() override { ran.push_back("edit-only"); }
  void ApplyResizeRule() override { ran.push_back("resize"); }
  void SetupDde() override { ran.push_back("DDE"); }
  void StartTenMsTimer() override { ran.push_back("MAKE10MSTIMER"); }
  void EnableDisplayTimer() override { ran.push_back("DispTimer"); }
  void ApplyLanguageTexts() override { ran.push_back("captions"); }
  void LoadCommandLineShow() override { ran.push_back("command line"); }

  bool SaveChangesQuery() override {
    ran.push_back("save question");
    return mayClose;
  }
  void ReleaseControllerIfActive() override { ran.push_back("release"); }
  void CloseTransport() override { ran.push_back("close transport"); }
  void CloseWaveOutput() override { ran.push_back("close wave"); }
  void SavePlacement() override { ran.push_back("save placement"); }
  void KillTimerLibrary() override { ran.push_back("KILLLMRTIME"); }
  void CloseHelp() override { ran.push_back("close help"); }
};

using Steps = std::vector<std::string>;

// The expected order is put together from three pieces, cut where start-up can change course:
// after the cue table and after the choice of transport.
TEST(StartupOrder, EveryStepRunsInItsPlace) {
  struct Case {
    const char* what;
    bool tableReady;
    bool transportFound;
    bool started;
    Steps expected;
  };
  // Also the complete list for a start without a table, which ends right after that step.
  const Steps head = {"language", "table"};
  const Steps middle = {"filler",  "INITLMRTIME", "config",    "NONAME",      "clock source",
                        "columns", "projectors",  "placement", "empty table", "transport"};
  const Steps tail = {"resize", "DDE", "MAKE10MSTIMER", "DispTimer", "captions", "command line"};
  // Copies the pieces one behind the other into a single flat list, so the extra edit-only step
  // can be slipped in between middle and tail.
  auto join = [](std::initializer_list<Steps> parts) {
    Steps all;
    for (const Steps& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // A missing transport still counts as started and adds one step, while a missing table makes
  // RunStartup return false. In that last row transportFound is true, yet no transport label is
  // expected, because the question is not reached.
  const Case cases[] = {
      {"with a transport", true, true, true, join({head, middle, tail})},
      // Edit-only: the mode buttons are disabled right after the choice.
      {"without a transport", true, false, true, join({head, middle, {"edit-only"}, tail})},
      // Nothing may use a table that is not there.
      {"without a table", false, true, false, head},
  };
  for (const Case& c : cases) {
    // A new recorder for each case, as ran only grows and would carry the steps of the case
    // before.
    Recorder r;
    r.tableReady = c.tableReady;
    r.transportFound = c.transportFound;
    EXPECT_EQ(RunStartup(r), c.started) << c.what;
    EXPECT_EQ(r.ran, c.expected) << c.what;
  }
}

TEST(ShutdownOrder, CancellingTheSaveQuestionLeavesEverythingRunning) {
  struct Case {
    bool mayClose;
    Steps expected;
  };
  // The question comes before anything is given up, so a refusal leaves a list of one entry. After
  // consent the controller is released while the transport is still open, and the placement is
  // saved before the timer library goes.
  const Case cases[] = {
      {true,
       {"save question", "release", "close transport", "close wave", "save placement", "KILLLMRTIME", "close help"}},
      {false, {"save question"}},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.mayClose = c.mayClose;
    // RunShutdown hands back the user's answer, which tells the caller whether the program may
    // really end.
    EXPECT_EQ(RunShutdown(r), c.mayClose);
    EXPECT_EQ(r.ran, c.expected) << c.mayClose;
  }
}

}  // namespace
}  // namespace lumora
