// The Block Functions menu, the generator and printing through the real
// main window on the offscreen platform: each entry runs through its own
// dialog (filled in and confirmed as a user would), questions and file
// dialogs come from the script, and the result is saved and read back
// with lmrtool dump.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstring>
#include <functional>

#include "editor/cue_grid.h"
#include "printing/print_command.h"
#include "tests/printing/run_program.h"
#include "tests/shell/ui_fixture.h"

namespace lumora::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Runs act on the next modal dialog as soon as it is up (within 5 s).
// A dialog that act leaves open is cancelled after 5 s, so no test hangs.
void WhenDialog(std::function<void(QDialog&)> act) {
  // WhenDialog has to be called before the entry is run, because Run comes back only when the
  // dialog has closed. The timer fires inside the dialog's own event loop, which is how act gets
  // its turn. The lambda copies act and start, as this function has returned by then.
  auto* poll = new QTimer;
  auto start = std::chrono::steady_clock::now();
  QObject::connect(poll, &QTimer::timeout, [poll, start, act] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (d == nullptr) {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
        ADD_FAILURE() << "no dialog came up";
        poll->deleteLater();
        poll->stop();
      }
      return;
    }
    // The timer is stopped before act runs: act may process events itself, and a timer still
    // running would then start act a second time on the same dialog.
    poll->stop();
    poll->deleteLater();
    QPointer<QDialog> guard(d);
    act(*d);
    // The dialog is the context of this timer, so the check lapses when the dialog is destroyed.
    // The visibility test covers a dialog that was closed but still exists.
    QTimer::singleShot(5000, d, [guard] {
      if (guard && guard->isVisible()) {
        ADD_FAILURE() << "the dialog was left open";
        guard->reject();
      }
    });
  });
  poll->start(10);
}

// The assertion leaves only this helper, so after a wrong button name act goes on and the dialog
// stays open until WhenDialog rejects it.
void Click(QDialog& d, const char* button) {
  auto* b = d.findChild<QPushButton*>(QString::fromLatin1(button));
  ASSERT_NE(b, nullptr) << button;
  b->click();
}

// Looks for an edit field first and for a label second. An unknown name gives a text such as "<no
// MarkVon>", which shows up in the failed comparison instead of a null pointer being used.
QString Text(QDialog& d, const char* field) {
  if (auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(field))) return e->text();
  if (auto* l = d.findChild<QLabel*>(QString::fromLatin1(field))) return l->text();
  return QStringLiteral("<no %1>").arg(QLatin1String(field));
}

// Replaces the whole content at once without any key events; tests about typed keys send them with
// QTest::keyClick instead.
void SetText(QDialog& d, const char* field, const char* text) {
  auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(field));
  ASSERT_NE(e, nullptr) << field;
  e->setText(QString::fromLatin1(text));
}

// The grid rows of a show file as lmrtool dump prints them.
Rows Dump(const std::string& show) {
  // Reading goes through a separate process, so the rows show what reached the file and not what
  // the window holds in memory.
  QProcess p;
  p.start(QStringLiteral(LMRTOOL_PATH), {QStringLiteral("dump"), QString::fromStdString(show)});
  EXPECT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  Rows rows;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    if (!line.contains(QLatin1Char('\t'))) continue;  // the count line and the end
    std::vector<std::string> cells;
    for (const QString& c : line.split(QLatin1Char('\t'))) cells.push_back(c.toStdString());
    rows.push_back(cells);
  }
  return rows;
}

// The dump ends with the entry row, which is left out unless asked for: three cues give four rows
// and three cells. Adding 1 to r, rather than taking 1 from the size, keeps an empty dump from
// wrapping round to a huge unsigned limit.
std::vector<std::string> Column(const Rows& rows, int col, bool withEntryRow = false) {
  std::vector<std::string> out;
  for (std::size_t r = 0; r + (withEntryRow ? 0 : 1) < rows.size(); ++r) out.push_back(rows[r][col]);
  return out;
}

// Only time and flags vary; type and target are the same for each cue. Times count twentieths of a
// second, so 100 is dumped as " 0:05.00" and 150 as " 0:07.50".
std::vector<CueRecord> Cues(const std::vector<std::pair<std::int32_t, std::uint8_t>>& timesAndFlags) {
  std::vector<CueRecord> out;
  for (auto [time, flags] : timesAndFlags) {
    CueRecord r = Cue(CueType::Diss, time, 3);
    r.Flags = flags;
    out.push_back(r);
  }
  return out;
}

// The print dialog confirmed with "print to this PDF file" on A4, or
// cancelled.
struct PdfPrintDialog : PrintDialogService {
  std::string path;
  bool confirm = true;
  // false: the page as the dialog offers it, which the user leaves alone.
  bool chooseA4WithoutMargins = true;
  int shown = 0;
  std::string offered;  // the file the dialog was given to start from
  bool Execute(QPrinter& printer) override {
    ++shown;
    // Read before the name is replaced below, since afterwards the printer would only give back
    // the test's own path.
    offered = printer.outputFileName().toStdString();
    if (!confirm) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    if (chooseA4WithoutMargins)
      printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    return true;
  }
};

// Keeps the path of the show beside the running program, so that a test can change the show
// through the menu and read the saved file back. Run and SavedRows need a program that was started
// before; SavedRows also needs show_ to be the file that program has open.
class BlockMenuTest : public UiTest {
 protected:
  // Starts with a show of these cues, saved as A.LMR.
  ShellProgram& StartWith(const std::vector<CueRecord>& cues) {
    show_ = Path("A.LMR");
    WriteShow(show_, cues);
    return Start({show_});
  }
  void Run(const char* entry) { program_->Form().Entry(entry)->trigger(); }
  Rows SavedRows() {
    // Saving resets Modified, so a test that wants to see the flag set by an entry has to check it
    // before calling SavedRows.
    Run("Speichern1");
    return Dump(show_);
  }
  std::string show_;
};

// Both ends are zero-based and included: 5 to 12 gives eight stars. With -1 for both no index
// matches, which stands for a show without marks.
std::vector<std::string> Stars(int n, int from, int to) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(i >= from && i <= to ? "*" : "");
  return out;
}

TEST_F(BlockMenuTest, EveryEntryIsEnabled) {
  // Started without a file, so the entries have to be enabled even when there is no cue and no
  // block to work on.
  ShellProgram& p = Start();
  for (const char* name : {"MarkiereBlock1", "EntferneMarkierungen2", "Abrufvorbereiten1", "LadeBlock1", "LBStart",
                           "SichereBlock1", "LscheBlock1", "VerschiebeBlock1", "KopiereBlock2", "Blockverl1",
                           "dtomitEndzeitang1", "NewStandardProjekt1", "Drucken"}) {
    EXPECT_TRUE(p.Form().Entry(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(p.Form().Button("BtnDruck")->isEnabled());
}

TEST_F(BlockMenuTest, MarkBlockExchangesTheEndsAndLimitsToTheCount) {
  std::vector<std::pair<std::int32_t, std::uint8_t>> timed;
  for (int i = 0; i < 40; ++i) timed.push_back({i * 20, 0});
  StartWith(Cues(timed));
  QString shownFrom, shownTo, caption;
  WhenDialog([&](QDialog& d) {
    caption = d.windowTitle();
    SetText(d, "MarkVon", "0012");
    SetText(d, "MarkBis", "0005");
    Click(d, "OKBtn");
    // The fields are read after the click because OK itself puts the two ends in order: 12 and 5
    // typed become 5 and 12. The dialog object still exists here, as act is running inside its
    // event loop.
    shownFrom = Text(d, "MarkVon");
    shownTo = Text(d, "MarkBis");
  });
  Run("MarkiereBlock1");
  EXPECT_EQ(caption, "Mark Block");
  EXPECT_EQ(shownFrom, "0005");
  EXPECT_EQ(shownTo, "0012");
  EXPECT_EQ(Column(SavedRows(), 10), Stars(40, 5, 12));

  // The fields keep their values; 9999 is limited to the show's 40.
  WhenDialog([&](QDialog& d) {
    shownFrom = Text(d, "MarkVon");
    SetText(d, "MarkBis", "9999");
    Click(d, "OKBtn");
    shownTo = Text(d, "MarkBis");
  });
  Run("MarkiereBlock1");
  EXPECT_EQ(shownFrom, "0005");
  EXPECT_EQ(shownTo, "0040");
  EXPECT_EQ(Column(SavedRows(), 10), Stars(40, 5, 40));

  // Cancel changes nothing; Remove block-markers clears them all.
  WhenDialog([&](QDialog& d) {
    SetText(d, "MarkVon", "0000");
    Click(d, "CancelBtn");
  });
  Run("MarkiereBlock1");
  EXPECT_EQ(Column(SavedRows(), 10), Stars(40, 5, 40));
  Run("EntferneMarkierungen2");
  EXPECT_TRUE(program_->Table().Modified());
  EXPECT_EQ(Column(SavedRows(), 10), Stars(40, -1, -1));
}

TEST_F(BlockMenuTest, PrepareSyncMovesTheMarkedCuesUp) {
  // In twentieths of a second the times 100, 200, 250, 400, 500 become 100, 350, 400, 400, 119999.
  // The distance of 50 between the cues at 200 and 250 is found again directly before the cue at
  // 400. The marked cue at 500 has no cue after it, which accounts for 99:59.95, the 119999.
  StartWith(Cues({{100, 0}, {200, BlockMark | RelativeMark}, {250, RelativeMark}, {400, 0}, {500, BlockMark}}));
  Run("Abrufvorbereiten1");
  EXPECT_EQ(Column(SavedRows(), 1),
            (std::vector<std::string>{" 0:05.00", " 0:17.50", " 0:20.00", " 0:20.00", "99:59.95"}));
}

TEST_F(BlockMenuTest, LoadBlockMergesAndLoadAtCurrentTimeMovesIt) {
  const std::string block = Path("B.LMR");
  WriteShow(block, {Cue(CueType::Snap, 100, 1, "b1"), Cue(CueType::Snap, 150, 1, "b2")});
  // The first cue carries a mark from the start, so the later check also shows that loading takes
  // old marks away and leaves only the loaded cues marked.
  ShellProgram& p = StartWith(Cues({{400, BlockMark}, {1200, 0}, {2000, 0}}));

  dialogs_.Choose(block);
  Run("LadeBlock1");
  ASSERT_EQ(dialogs_.Shown().size(), 1u);
  EXPECT_EQ(dialogs_.Shown()[0].request.title, "Load Block");
  EXPECT_EQ(dialogs_.Shown()[0].request.filter, "Lumora Files(*.LMR)|*.LMR");
  EXPECT_EQ(dialogs_.Shown()[0].request.defaultExtension, "LMR");
  Rows rows = SavedRows();
  EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{" 0:05.00", " 0:07.50", " 0:20.00", " 1:00.00", " 1:40.00"}));
  EXPECT_EQ(Column(rows, 10), (std::vector<std::string>{"*", "*", "", "", ""}));

  // The cursor on the cue at 1:00.00: the block's first cue goes there.
  p.Form().MGrid()->SetCurrentCell(3, 1);
  dialogs_.Choose(block);
  Run("LBStart");
  rows = SavedRows();
  EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{" 0:05.00", " 0:07.50", " 0:20.00", " 1:00.00", " 1:00.00",
                                                       " 1:02.50", " 1:40.00"}));
  // Two cues now share 1:00.00. The text tells them apart and shows that the loaded cue goes
  // behind the one that was already there.
  EXPECT_EQ(Column(rows, 8)[4].substr(0, 2), "b1");
  EXPECT_EQ(Column(rows, 10), (std::vector<std::string>{"", "", "", "", "*", "*", ""}));

  // On the entry row: at 0:00.00.
  p.Form().MGrid()->SetCurrentCell(7, 1);
  dialogs_.Choose(block);
  Run("LBStart");
  rows = SavedRows();
  EXPECT_EQ(Column(rows, 1)[0], " 0:00.00");
  EXPECT_EQ(Column(rows, 1)[1], " 0:02.50");
  EXPECT_EQ(Column(rows, 10)[0], "*");

  // A file that is no show is refused; the show stays as it is.
  const std::string junk = Path("JUNK.LMR");
  {
    // The name has the extension of a show, so it is the content that has to lead to the refusal.
    FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("not a show at all, not at all, not at all", f);
    std::fclose(f);
  }
  const int before = p.Table().CueCount();
  dialogs_.Choose(junk);
  Run("LadeBlock1");
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown().back().text, "No LUMORA file.");
  EXPECT_EQ(boxes_.Shown().back().kind, MsgKind::Error);
  EXPECT_EQ(p.Table().CueCount(), before);

  // Cancelled: nothing.
  dialogs_.Choose("");
  Run("LadeBlock1");
  EXPECT_EQ(p.Table().CueCount(), before);
}

TEST_F(BlockMenuTest, DeleteBlockAsksAndLeavesTheCursorOnLineZero) {
  ShellProgram& p = StartWith(Cues({{100, 0}, {200, BlockMark}, {300, 0}, {400, BlockMark}}));
  // Puts the cursor away from row 0, column 1, so that finding it there after the deletion means
  // the entry moved it.
  p.Form().MGrid()->SetCurrentCell(3, 4);
  boxes_.Answer(MsgAnswer::No);
  Run("LscheBlock1");
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Delete block ?");
  EXPECT_EQ(boxes_.Shown()[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(boxes_.Shown()[0].kind, MsgKind::Confirmation);
  // Answering No must leave all four cues, the two marked ones included; the same entry is then
  // run again with Yes on an unchanged table.
  EXPECT_EQ(p.Table().CueCount(), 4);

  boxes_.Answer(MsgAnswer::Yes);
  Run("LscheBlock1");
  EXPECT_EQ(p.Form().MGrid()->CurrentRow(), 0);
  EXPECT_EQ(p.Form().MGrid()->CurrentCol(), 1);
  EXPECT_EQ(Column(SavedRows(), 1), (std::vector<std::string>{" 0:05.00", " 0:15.00"}));
}

TEST_F(BlockMenuTest, ShiftRefusedBackwardsPastZeroThenForwards) {
  // Going back by 5 s, which is 100, would put the marked cues at -40 and -20. The shift is
  // refused as a whole, so neither of them moves.
  ShellProgram& p = StartWith(Cues({{20, 0}, {60, BlockMark}, {80, BlockMark}}));
  QString caption, sign;
  WhenDialog([&](QDialog& d) {
    caption = d.windowTitle();
    SetText(d, "BShiftEdit", "00:05.00");
    // '-' typed in the amount field turns the sign and is not typed.
    QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("BShiftEdit")), '-');
    sign = d.findChild<QPushButton*>(QStringLiteral("BtnShiftSign"))->text();
    Click(d, "OKBtn");
  });
  Run("VerschiebeBlock1");
  EXPECT_EQ(caption, "Shift");
  EXPECT_EQ(sign, "-");
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Shifting not possible");
  // The refused shift still sets Modified although no time has changed. This has to be checked
  // before SavedRows, which resets the flag.
  EXPECT_TRUE(p.Table().Modified());
  EXPECT_EQ(Column(SavedRows(), 1), (std::vector<std::string>{" 0:01.00", " 0:03.00", " 0:04.00"}));

  // The dialog keeps amount and sign; '+' turns it back.
  QString amount, turned;
  WhenDialog([&](QDialog& d) {
    amount = Text(d, "BShiftEdit");
    sign = d.findChild<QPushButton*>(QStringLiteral("BtnShiftSign"))->text();
    // This key goes to the dialog itself, while the '-' above went to the amount field; the sign
    // has to turn in both cases.
    QTest::keyClick(&d, '+');
    turned = d.findChild<QPushButton*>(QStringLiteral("BtnShiftSign"))->text();
    Click(d, "OKBtn");
  });
  Run("VerschiebeBlock1");
  EXPECT_EQ(amount, "00:05.00");
  EXPECT_EQ(sign, "-");
  EXPECT_EQ(turned, "+");
  // Forwards by 100 the marked cues go from 60 to 160 and from 80 to 180, that is 0:08.00 and
  // 0:09.00; the unmarked cue stays at 20.
  EXPECT_EQ(Column(SavedRows(), 1), (std::vector<std::string>{" 0:01.00", " 0:08.00", " 0:09.00"}));

  // Cancelled: nothing, not even Modified.
  WhenDialog([&](QDialog& d) { Click(d, "CancelBtn"); });
  Run("VerschiebeBlock1");
  EXPECT_FALSE(p.Table().Modified());
}

TEST_F(BlockMenuTest, CopyTwiceLaysTwoMarkedSeries) {
  // Only the marked cues at 100 and 200 are copied, 200 later, to 300 and 400. The marks pass from
  // the originals to the copies, so the second run copies those to 500 and 600 and not the first
  // pair again.
  ShellProgram& p = StartWith(Cues({{100, BlockMark}, {150, 0}, {200, BlockMark}}));
  QString caption;
  auto copy10s = [&](QDialog& d) {
    caption = d.windowTitle();
    SetText(d, "BShiftEdit", "00:10.00");
    Click(d, "OKBtn");
  };
  WhenDialog(copy10s);
  Run("KopiereBlock2");
  EXPECT_EQ(caption, "Shift Copy");
  Rows rows = SavedRows();
  EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{" 0:05.00", " 0:07.50", " 0:10.00", " 0:15.00", " 0:20.00"}));
  EXPECT_EQ(Column(rows, 10), (std::vector<std::string>{"", "", "", "*", "*"}));
  WhenDialog(copy10s);
  Run("KopiereBlock2");
  rows = SavedRows();
  EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{" 0:05.00", " 0:07.50", " 0:10.00", " 0:15.00", " 0:20.00",
                                                       " 0:25.00", " 0:30.00"}));
  EXPECT_EQ(Column(rows, 10), (std::vector<std::string>{"", "", "", "", "", "*", "*"}));

  // Cancelled, the copy still marks the show modified.
  WhenDialog([&](QDialog& d) { Click(d, "CancelBtn"); });
  Run("KopiereBlock2");
  EXPECT_TRUE(p.Table().Modified());
  EXPECT_EQ(p.Table().CueCount(), 7);
}

// The length bar is reached with Tab and moved with the keys; the panel
// follows. The bar of a block of 10 s runs from 100 to 400, at 200.
TEST_F(BlockMenuTest, TheLengthBarTakesTheKeys) {
  StartWith(Cues({{100, BlockMark}, {150, BlockMark}, {300, BlockMark}}));
  struct Case {
    Qt::Key key;
    int position;
    const char* panel;
  };
  // An arrow key moves the bar by 1, or 0.05 s, and a page key by 10, or 0.5 s. Each case opens
  // the dialog anew and cancels it, so each starts from 200 again.
  const Case cases[] = {{Qt::Key_Right, 201, " 0:10.05"},    {Qt::Key_Left, 199, " 0:09.95"},
                        {Qt::Key_PageDown, 210, " 0:10.50"}, {Qt::Key_PageUp, 190, " 0:09.50"},
                        {Qt::Key_Home, 100, " 0:05.00"},     {Qt::Key_End, 400, " 0:20.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
    bool reached = false;
    int position = -1;
    QString panel;
    WhenDialog([&](QDialog& d) {
      auto* bar = d.findChild<QScrollBar*>(QStringLiteral("StretchBar"));
      // The number of tabs is limited so that a bar outside the tab order fails the test instead
      // of looping for ever. Each key goes to the widget that has the focus at that moment, and
      // the events are processed so that the focus has moved before the next look.
      for (int i = 0; i < 6 && !bar->hasFocus(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
      }
      reached = bar->hasFocus();
      QTest::keyClick(bar, c.key);
      position = bar->value();
      panel = Text(d, "PanelStretch");
      Click(d, "CancelBtn");
    });
    Run("Blockverl1");
    EXPECT_TRUE(reached) << "Tab does not reach the bar";
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(panel.toStdString(), c.panel);
  }
}

TEST_F(BlockMenuTest, ChangeBlockLengthThroughTheBar) {
  ShellProgram& p = StartWith(Cues({{100, BlockMark}, {150, BlockMark}, {300, BlockMark}}));
  QString caption, panelBefore, panelAfter;
  int low = -1, high = -1, position = -1;
  WhenDialog([&](QDialog& d) {
    caption = d.windowTitle();
    auto* bar = d.findChild<QScrollBar*>(QStringLiteral("StretchBar"));
    low = bar->minimum();
    high = bar->maximum();
    position = bar->value();
    panelBefore = Text(d, "PanelStretch");
    // The block is 200 long, so 300 stretches it by 1.5 about its first cue, which stays at 100.
    // The second goes from 150 to 100 + 50 * 1.5 = 175, or 0:08.75, and the last from 300 to 400,
    // or 0:20.00.
    bar->setValue(300);
    panelAfter = Text(d, "PanelStretch");
    Click(d, "OKBtn");
  });
  Run("Blockverl1");
  EXPECT_EQ(caption, "Change Block Length");
  EXPECT_EQ(low, 100);
  EXPECT_EQ(high, 400);
  EXPECT_EQ(position, 200);
  EXPECT_EQ(panelBefore, " 0:10.00");
  EXPECT_EQ(panelAfter, " 0:15.00");
  EXPECT_EQ(Column(SavedRows(), 1), (std::vector<std::string>{" 0:05.00", " 0:08.75", " 0:20.00"}));

  // The end-time variant shows where the block ends: now at 0:20.00.
  WhenDialog([&](QDialog& d) {
    panelBefore = Text(d, "PanelStretch");
    // The block now holds 100, 175 and 400 and is 300 long, so 150 halves it. The middle cue would
    // fall on 137.5 and is expected at 138, or 0:06.90. The panel adds the start to the length:
    // 100 + 150 = 250, or 0:12.50.
    d.findChild<QScrollBar*>(QStringLiteral("StretchBar"))->setValue(150);
    panelAfter = Text(d, "PanelStretch");
    Click(d, "OKBtn");
  });
  Run("dtomitEndzeitang1");
  EXPECT_EQ(panelBefore, " 0:20.00");
  EXPECT_EQ(panelAfter, " 0:12.50");
  EXPECT_EQ(Column(SavedRows(), 1), (std::vector<std::string>{" 0:05.00", " 0:06.90", " 0:12.50"}));

  // One marked cue is too small a block.
  Run("EntferneMarkierungen2");
  // Sets the mark directly in the table, which leaves exactly one marked cue after the marks were
  // removed.
  p.Table()[0].Flags = BlockMark;
  Run("Blockverl1");
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Block too small (< 2 Lines) !");
}

TEST_F(BlockMenuTest, GenerateStandardShow) {
  ShellProgram& p = Start();
  QString caption, start, stand, ue;
  WhenDialog([&](QDialog& d) {
    caption = d.windowTitle();
    start = Text(d, "LblStart");
    stand = Text(d, "LblStand");
    ue = Text(d, "LblUe");
    Click(d, "OKBtn");
  });
  Run("NewStandardProjekt1");
  EXPECT_EQ(caption, "Generate standard slide show");
  EXPECT_EQ(start, "10.0 s");
  EXPECT_EQ(stand, "5.0 s");
  EXPECT_EQ(ue, "2.0 s");
  EXPECT_EQ(p.Form().FileNameBar()->text(), " NONAME.LMR");
  EXPECT_TRUE(p.Table().Modified());
  ASSERT_EQ(p.Table().CueCount(), 11);
  EXPECT_EQ(p.Table()[0].type(), CueType::Tray);
  EXPECT_EQ(p.Table()[10].Time, 1460);

  // A changed show is offered for saving first; Cancel keeps it.
  boxes_.Answer(MsgAnswer::Cancel);
  // No WhenDialog is set up here, because Cancel at the question ends the entry before the
  // generator's dialog opens.
  Run("NewStandardProjekt1");
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(p.Table().CueCount(), 11);

  // Not saved, then 4 projectors and 6 slides.
  boxes_.Answer(MsgAnswer::No);
  // The order matters inside the entry: the question about saving comes first and is answered by
  // the script, then the dialog comes up and is handled here.
  WhenDialog([&](QDialog& d) {
    d.findChild<QToolButton*>(QStringLiteral("SpeedButton4"))->click();
    SetText(d, "EditDia", "6");
    Click(d, "OKBtn");
  });
  Run("NewStandardProjekt1");
  // Six slides make seven cues: Tray, Altn and five dissolves. The dissolves therefore start at
  // index 2.
  ASSERT_EQ(p.Table().CueCount(), 7);
  EXPECT_EQ(p.Table()[0].Target, 15);
  const std::uint16_t dissolves[] = {3, 6, 12, 9, 3};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(p.Table()[2 + k].Target, dissolves[k]) << k;

  // Cancelled: the new empty show stays, not modified.
  boxes_.Answer(MsgAnswer::No);
  WhenDialog([&](QDialog& d) { Click(d, "CancelBtn"); });
  Run("NewStandardProjekt1");
  // The eleven or seven cues of earlier are gone although the dialog was cancelled, so the show is
  // replaced before the dialog opens.
  EXPECT_EQ(p.Table().CueCount(), 0);
  EXPECT_FALSE(p.Table().Modified());
  EXPECT_EQ(p.Form().FileNameBar()->text(), " NONAME.LMR");
}

// Only the header's date may differ between two printouts.
std::vector<std::string> WithoutDates(std::vector<std::string> pages) {
  for (std::string& page : pages) {
    std::string out;
    for (const std::string& line : testing::TextLines(page)) {
      std::string s = testing::Squeezed(line);
      // In a header line the part from "Date:" up to the page number is cut out. The search for
      // the dash starts one character before the end, so it skips the closing dash of "-1-" and
      // finds the opening one; the page number is still compared.
      std::size_t date = s.find("Date:");
      if (s.rfind("KESTRON", 0) == 0 && date != std::string::npos)
        s = s.substr(0, date) + s.substr(s.rfind("-", s.size() - 2));
      out += s + "\n";
    }
    page = out;
  }
  return pages;
}

TEST_F(BlockMenuTest, PrintingThroughThePrintDialogGivesLmrtoolsPages) {
  PdfPrintDialog dialog;
  dialog.path = Path("printed.pdf");
  printDialog_ = &dialog;
  std::vector<CueRecord> cues;
  // Runs through seven cue types and sixteen single-bit targets, so the pages hold varied rows,
  // and 75 cues are enough to need a second page.
  for (int i = 0; i < 75; ++i) cues.push_back(Cue(static_cast<CueType>(1 + i % 7), i * 30, 1u << (i % 16), "Szene"));
  ShellProgram& p = StartWith(cues);

  dialog.confirm = false;
  // The first attempt uses the button and the second the menu entry. Both have to reach the same
  // dialog service, which the count of calls shows.
  p.Form().Button("BtnDruck")->click();
  EXPECT_EQ(dialog.shown, 1);
  EXPECT_FALSE(std::filesystem::exists(dialog.path));

  dialog.confirm = true;
  Run("Drucken");
  EXPECT_EQ(dialog.shown, 2);
  ASSERT_TRUE(std::filesystem::exists(dialog.path));

  const std::string scratch = home_.path().toStdString();
  // The tool prints the same file that the window has open, so any difference between the two PDFs
  // comes from the printing and not from the cues.
  testing::ProgramRun tool = testing::RunProgram(LMRTOOL_PATH, {"print", show_, Path("tool.pdf")}, scratch);
  ASSERT_EQ(tool.status, 0) << tool.err;
  std::vector<std::string> printed = testing::PdfPages(dialog.path, scratch);
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(WithoutDates(printed), WithoutDates(testing::PdfPages(Path("tool.pdf"), scratch)));
  EXPECT_NE(printed[1].find("0075"), std::string::npos);  // the entry row
}

// The dialog starts from a PDF named after the show, beside it; a show
// never saved is in the folder the program runs in.
TEST_F(BlockMenuTest, ThePrintDialogOffersAPdfBesideTheShow) {
  PdfPrintDialog dialog;
  // The dialog is always cancelled here: it records the offered name before it refuses, so nothing
  // needs to be printed.
  dialog.confirm = false;
  printDialog_ = &dialog;
  std::filesystem::create_directories(Path("shows/spring"));
  struct Case {
    std::string show;  // empty: the new show
    std::string pdf;
  };
  // The name with two dots checks that only the last extension is replaced: two.dots.lmr gives
  // two.dots.pdf, not two.pdf.
  for (const Case& c : {Case{Path("shows/spring/Concert.LMR"), Path("shows/spring/Concert.pdf")},
                        Case{Path("shows/two.dots.lmr"), Path("shows/two.dots.pdf")}, Case{"", Path("NONAME.pdf")}}) {
    SCOPED_TRACE(c.pdf);
    if (c.show.empty()) {
      Start();
    } else {
      WriteShow(c.show, {Cue(CueType::Diss, 20, 1)});
      Start({c.show});
    }
    Run("Drucken");
    EXPECT_EQ(dialog.offered, c.pdf);
    // The window is closed and the program destroyed at the end of each case, so that the next one
    // starts a program of its own.
    program_->Form().close();
    program_.reset();
  }
}

// Every word of a PDF's first page with its box in points, as
// pdftotext -bbox reads it.
struct Word {
  std::string text;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::vector<Word> Words(const std::string& pdf, const std::string& scratch) {
  testing::ProgramRun r = testing::RunProgram("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"}, scratch);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Word> words;
  std::size_t at = 0;
  while ((at = r.out.find("<word ", at)) != std::string::npos) {
    // Searches for the end of the opening tag and then for the closing tag. If the first search
    // fails, the second starts past the end and fails too, so output that was cut short ends the
    // loop.
    const std::size_t close = r.out.find('>', at);
    const std::size_t end = r.out.find("</word>", close);
    if (close == std::string::npos || end == std::string::npos) break;
    const std::string box = r.out.substr(at, close - at);
    // The key includes the equals sign and the opening quote, so the number starts right after it
    // and std::stod stops at the closing quote. A missing attribute gives -1.
    auto field = [&box](const char* key) {
      const std::size_t v = box.find(key);
      return v == std::string::npos ? -1.0 : std::stod(box.substr(v + std::strlen(key)));
    };
    words.push_back({r.out.substr(close + 1, end - close - 1), field("xMin=\""), field("yMin=\""), field("xMax=\""),
                     field("yMax=\"")});
    at = end;
  }
  return words;
}

TEST_F(BlockMenuTest, TheWindowsPrintoutIsLaidOutAsLmrtoolsAndALongNameKeepsThePageNumber) {
  PdfPrintDialog dialog;
  dialog.path = Path("printed.pdf");
  // Leaves the page as the program set it up, so the comparison covers the program's own page size
  // and margins.
  dialog.chooseA4WithoutMargins = false;
  printDialog_ = &dialog;
  // Sets the path by hand, since StartWith would name the show A.LMR and the header would have no
  // long name to shorten.
  show_ = Path("spring-concert-2026-in-the-old-town-hall-with-the-choir.LMR");
  std::vector<CueRecord> cues;
  for (int i = 0; i < 5; ++i) cues.push_back(Cue(static_cast<CueType>(1 + i % 7), i * 30, 1u << (i % 16), "Szene"));
  WriteShow(show_, cues);
  Start({show_});
  Run("Drucken");
  ASSERT_TRUE(std::filesystem::exists(dialog.path));
  const std::string scratch = home_.path().toStdString();
  testing::ProgramRun tool = testing::RunProgram(LMRTOOL_PATH, {"print", show_, Path("tool.pdf")}, scratch);
  ASSERT_EQ(tool.status, 0) << tool.err;
  for (const std::string& pdf : {dialog.path, Path("tool.pdf")}) {
    SCOPED_TRACE(pdf);
    const std::vector<std::string> pages = testing::PdfPages(pdf, scratch);
    ASSERT_EQ(pages.size(), 1u);
    const std::string header = testing::Squeezed(testing::TextLines(pages[0]).front());
    // The page number comes last in the header, so a name that was not shortened enough would push
    // it out or cover it.
    EXPECT_EQ(header.substr(header.size() - 3), "-1-") << header;
    EXPECT_NE(header.find("File:spring-concert"), std::string::npos) << header;
    EXPECT_NE(header.find("\xE2\x80\xA6"), std::string::npos) << "the name is cut with an ellipsis: " << header;
  }
  // The same words at the same places, but for the header's date and time.
  auto belowHeader = [](std::vector<Word> words) {
    // A copy, not a reference, because the erasing below removes this very word. Words with the
    // same top edge as the first one form the header line; only that first word is put back, so
    // the place where the header starts is still compared.
    const Word first = words.front();
    std::erase_if(words, [&first](const Word& w) { return w.y0 == first.y0; });
    words.insert(words.begin(), first);  // where the header starts
    return words;
  };
  const std::vector<Word> window = belowHeader(Words(dialog.path, scratch));
  const std::vector<Word> lmrtool = belowHeader(Words(Path("tool.pdf"), scratch));
  ASSERT_EQ(window.size(), lmrtool.size());
  // Keeps the test from passing on two PDFs that are equal only because hardly any words were read
  // from them.
  ASSERT_GT(window.size(), 20u);
  for (std::size_t i = 0; i < window.size(); ++i) {
    SCOPED_TRACE("word " + std::to_string(i) + " " + lmrtool[i].text);
    EXPECT_EQ(window[i].text, lmrtool[i].text);
    EXPECT_NEAR(window[i].x0, lmrtool[i].x0, 0.1);
    EXPECT_NEAR(window[i].y0, lmrtool[i].y0, 0.1);
    EXPECT_NEAR(window[i].y1, lmrtool[i].y1, 0.1);
  }
}

TEST_F(BlockMenuTest, DialogCaptionsInEachLanguage) {
  struct Case {
    const char* locale;
    const char* mark;
    const char* shift;
    const char* copy;
    const char* stretch;
    const char* generator;
    const char* cancel;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "Markiere Block", "Verschiebung", "Kopie verschieben", "Block Länge ändern",
       "Standard Projekt erzeugen", "Abbrechen"},
      {"nl_NL.UTF-8", "Markeer blok", "Verschuiving", "Kopie verschuiven", "blok stretchen", "Maak standaard project",
       "Annuleer"},
      {"en_GB.UTF-8", "Mark Block", "Shift", "Shift Copy", "Change Block Length", "Generate standard slide show",
       "Cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Set before the program starts, because each case needs a program that comes up in its own
    // language.
    qputenv("LC_ALL", c.locale);
    StartWith(Cues({{100, BlockMark}, {200, BlockMark}}));
    std::vector<QString> captions, cancels;
    auto cancel = [&](QDialog& d) {
      captions.push_back(d.windowTitle());
      cancels.push_back(d.findChild<QPushButton*>(QStringLiteral("CancelBtn"))->text());
      Click(d, "CancelBtn");
    };
    // The captions are collected in the order in which the entries run, and the generator's comes
    // last; the expected list has to keep that order.
    for (const char* entry : {"MarkiereBlock1", "VerschiebeBlock1", "KopiereBlock2", "Blockverl1"}) {
      WhenDialog(cancel);
      Run(entry);
    }
    boxes_.Answer(MsgAnswer::No);  // the copy's Modified: do not save
    WhenDialog(cancel);
    Run("NewStandardProjekt1");
    const std::vector<QString> expected = {QString::fromUtf8(c.mark), QString::fromUtf8(c.shift),
                                           QString::fromUtf8(c.copy), QString::fromUtf8(c.stretch),
                                           QString::fromUtf8(c.generator)};
    EXPECT_EQ(captions, expected);
    for (const QString& t : cancels) EXPECT_EQ(t, QString::fromUtf8(c.cancel));
    // Clearing Modified keeps the closing window from asking about saving, for which no answer has
    // been prepared.
    program_->Table().SetModified(false);
    program_->Form().close();
    program_.reset();
    boxes_.Clear();
  }
}

}  // namespace
}  // namespace lumora::test
