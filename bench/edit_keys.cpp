// How long a single edit in the grid of the main window takes, from the
// user's input event to the end of the paint it causes, on a show of 1998
// cues (the most that still takes an Insert). Each timed step sends the
// input the way the window system would (key and mouse events through the
// application), then lets the event loop run until nothing is pending:
// the posted update requests are where the grid, its scroll bar and the
// count label paint, so the paint is inside the figure. A paint counter
// on the grid's viewport shows that each kind did paint.
// Prints p50/p90/p99 per kind of edit against the goal; asserts nothing.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "editor/cue_cell_delegate.h"
#include "editor/cue_grid.h"
#include "editor/cue_grid_model.h"
#include "platform/scripted_ui_services.h"
#include "shell/main_form.h"
#include "shell/shell_program.h"
#include "show/grid_text.h"
#include "show/show_file.h"

namespace {

using namespace lumora;

constexpr int ShowCues = 1998;
constexpr int Rounds = 300;
constexpr double GoalMs = 1.0;

// Counts the paint events of the grid's viewport and the rows of grid
// they cover.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(int rowHeight) : rowHeight_(rowHeight) {}
  int paints = 0;
  long rows = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++paints;
      for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) rows += (r.height() + rowHeight_ - 1) / rowHeight_;
    }
    return false;
  }

 private:
  int rowHeight_;
};

// The offscreen platform warns on every popup that it cannot grab the
// keyboard; the figures are what this program prints.
void QuietPlatform(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (text.startsWith(QLatin1String("This plugin does not support"))) return;
  std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(text));
}

void RunEventLoop() {
  // Posted events first (update requests, the view's delayed layout), then
  // once more for what they posted in turn.
  QApplication::processEvents();
  QApplication::processEvents();
}

struct Kind {
  const char* name;
  std::vector<double> ms;
  std::vector<double> inputMs;  // the input event alone, before the event loop
  long paints = 0;
  long rows = 0;
  long others = 0;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

class Bench {
 public:
  Bench(ShellProgram& program, PaintCounter& counter, PaintCounter& others)
      : program_(program), counter_(counter), others_(others) {}

  CueGrid* Grid() { return program_.Form().MGrid(); }

  // Where typed keys go: the open cell editor, else the grid.
  QWidget* KeyTarget() {
    for (QLineEdit* e : Grid()->findChildren<QLineEdit*>(QStringLiteral("InplaceEditor")))
      if (e->isVisible()) return e;
    return Grid();
  }

  void GoTo(int row, int col) {
    Grid()->SetCurrentCell(row, col);
    RunEventLoop();
  }

  QPoint CellCentre(int row, int col) { return Grid()->visualRect(Grid()->model()->index(row, col)).center(); }

  // Times one step: the input and the event loop behind it.
  void Time(Kind& kind, const std::function<void()>& input) {
    const int before = counter_.paints;
    const long rowsBefore = counter_.rows;
    const int othersBefore = others_.paints;
    QElapsedTimer t;
    t.start();
    input();
    kind.inputMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    RunEventLoop();
    kind.ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    kind.paints += counter_.paints - before;
    kind.rows += counter_.rows - rowsBefore;
    kind.others += others_.paints - othersBefore;
  }

  void Key(Qt::Key key, char text = 0) {
    QWidget* target = KeyTarget();
    if (text != 0) {
      QTest::keyClick(target, text);
    } else {
      QTest::keyClick(target, key);
    }
  }

  QMenu* Popup(const char* name) { return program_.Form().findChild<QMenu*>(QString::fromLatin1(name)); }

 private:
  ShellProgram& program_;
  PaintCounter& counter_;
  PaintCounter& others_;
};

// The resident set of this process in KiB.
long ResidentKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  }
  std::fclose(f);
  return kib;
}

std::string WriteShow(const QString& folder) {
  CueTable source;
  for (int i = 0; i < ShowCues; ++i) {
    CueRecord r = BlankCue();
    r.Type = static_cast<std::uint8_t>(1 + i % 15);
    r.Time = 40 * i;
    r.Target = static_cast<std::uint16_t>(1u << (i % 16));
    r.Param = static_cast<std::uint8_t>(i % 80);
    source[i] = r;
  }
  source[ShowCues] = BlankCue();
  source.SetCueCount(ShowCues);
  const std::string path = (folder + QStringLiteral("/big.LMR")).toStdString();
  std::vector<std::uint8_t> bytes = ShowBytes(source, false);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  qInstallMessageHandler(QuietPlatform);
  QTemporaryDir home;
  qputenv("LUMORA_HOME", home.path().toUtf8());
  const std::string path = WriteShow(home.path());

  Settings settings;
  ShellState state;
  ScriptedMessageBoxService boxes;
  ScriptedFileDialogService dialogs;
  ProgramSetup setup;
  setup.settingsFolder = home.path();
  setup.messages = &boxes;
  setup.dialogs = &dialogs;
  ShellProgram program(state, settings, setup);
  program.Start();
  program.Form().show();
  program.Form().activateWindow();
  if (!QTest::qWaitForWindowActive(&program.Form(), 5000)) {
    std::fprintf(stderr, "edit_keys: the main window did not become active; the figures may include focus changes\n");
  }
  program.Files().CurrentFileName = path;
  program.Commands().LoadFile(path, false);
  CueTable& table = program.Table();
  CueGrid* grid = program.Form().MGrid();
  grid->setFocus();
  RunEventLoop();

  PaintCounter counter(grid->verticalHeader()->defaultSectionSize());
  grid->viewport()->installEventFilter(&counter);
  PaintCounter others(1);
  grid->verticalScrollBar()->installEventFilter(&others);
  program.Form().CueanzBar()->installEventFilter(&others);
  Bench b(program, counter, others);

  std::vector<Kind> kinds = {
      {"type letter (type column)", {}},
      {"block mark key *", {}},
      {"wait mark key X", {}},
      {"target letter (toggle)", {}},
      {"pulse digit", {}},
      {"Insert at row 0", {}},
      {"Delete at row 0", {}},
      {"popup choice (type)", {}},
      {"mark click (wait mark)", {}},
      {"cell editor opens (first key)", {}},
      {"typing in the editor", {}},
      {"editor closes (Return)", {}},
  };
  auto kind = [&kinds](int i) -> Kind& { return kinds[static_cast<std::size_t>(i)]; };

  for (int round = 0; round < Rounds; ++round) {
    const int row = 2 + round % 20;
    // A type letter moves the cursor one column to the right.
    b.GoTo(row, TypeColumn);
    b.Time(kind(0), [&] { b.Key(Qt::Key_D, round % 2 ? 'd' : 'f'); });
    // Marks in the type column, where neither key is a type letter.
    b.GoTo(row, TypeColumn);
    b.Time(kind(1), [&] { b.Key(Qt::Key_Asterisk, '*'); });
    b.Time(kind(2), [&] { b.Key(Qt::Key_X, 'x'); });
    b.GoTo(row, TargetColumn);
    b.Time(kind(3), [&] { b.Key(Qt::Key_C, 'c'); });
    b.GoTo(row, TypeColumn);
    b.Key(Qt::Key_P, 'p');
    RunEventLoop();
    b.GoTo(row, ParamColumn);
    b.Time(kind(4), [&] { b.Key(Qt::Key_3, static_cast<char>('1' + round % 9)); });

    b.GoTo(0, TimeColumn);
    b.Time(kind(5), [&] { b.Key(Qt::Key_Insert); });
    b.Time(kind(6), [&] { b.Key(Qt::Key_Delete); });

    // The menu opens untimed; the click on its item is the choice.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, b.CellCentre(row, TypeColumn));
    RunEventLoop();
    if (QMenu* m = b.Popup("PopupCuetyp"); m != nullptr && m->isVisible()) {
      QAction* a = m->findChild<QAction*>(round % 2 ? QStringLiteral("DISS1") : QStringLiteral("FADE1"));
      if (a != nullptr) {
        const QPoint at = m->actionGeometry(a).center();
        b.Time(kind(7), [&] { QTest::mouseClick(m, Qt::LeftButton, {}, at); });
      }
      m->hide();
    }
    b.Time(kind(8),
           [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, b.CellCentre(row, WaitMarkColumn)); });

    b.GoTo(row, TimeColumn);
    grid->setFocus();
    b.Time(kind(9), [&] { b.Key(Qt::Key_0, '0'); });
    b.Time(kind(10), [&] { b.Key(Qt::Key_1, '1'); });
    b.Time(kind(11), [&] { b.Key(Qt::Key_Return); });
  }

  std::printf("single edits in the grid of %d cues, input to the end of its paint, %d rounds each\n", table.CueCount(),
              Rounds);
  std::printf("%-32s %8s %8s %8s %8s %8s %8s %7s %6s %6s  goal p99 <= %.1f ms\n", "edit", "p50 ms", "p90 ms", "p99 ms",
              "max ms", "first ms", "input50", "paints", "rows", "b+l", GoalMs);
  int over = 0;
  for (const Kind& k : kinds) {
    const double p99 = Percentile(k.ms, 0.99);
    if (p99 > GoalMs) ++over;
    const double n = k.ms.empty() ? 1.0 : static_cast<double>(k.ms.size());
    std::printf("%-32s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %7.2f %6.1f %6.2f  %s\n", k.name, Percentile(k.ms, 0.5),
                Percentile(k.ms, 0.9), p99, k.ms.empty() ? 0.0 : *std::max_element(k.ms.begin(), k.ms.end()),
                k.ms.empty() ? 0.0 : k.ms.front(), Percentile(k.inputMs, 0.5), static_cast<double>(k.paints) / n,
                static_cast<double>(k.rows) / n, static_cast<double>(k.others) / n,
                k.ms.empty() ? "NOT RUN" : (p99 <= GoalMs ? "ok" : "over"));
  }
  std::printf(
      "%d of %zu kinds over the goal (paints: viewport paint events per edit; rows: grid rows they cover,\n"
      "%d on screen; b+l: paints of the scroll bar and the count label; first: the first edit of the\n"
      "kind; input50: p50 of the input event's own handling, before the event loop runs the paint)\n",
      over, kinds.size(), grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize());

  // The most the kept cell texts can cost: every row of the show scrolled
  // through the window once, so that each distinct text was drawn.
  CueCellDelegate* painter = dynamic_cast<CueCellDelegate*>(grid->itemDelegate());
  const long before = ResidentKiB();
  QScrollBar* bar = grid->verticalScrollBar();
  for (int v = bar->minimum(); v <= bar->maximum(); v += std::max(1, bar->pageStep())) {
    bar->setValue(v);
    RunEventLoop();
  }
  std::printf("scrolled through all %d rows: resident set %ld -> %ld KiB, %d cell texts kept\n", table.CueCount() + 1,
              before, ResidentKiB(), painter != nullptr ? painter->Kept() : -1);
  table.SetModified(false);
  return boxes.Shown().empty() ? 0 : 1;
}
