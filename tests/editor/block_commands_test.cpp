// The block commands between their dialogs and the table: what each asks,
// which refusal it reports in which language, and when it marks the show
// modified although nothing moved.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "editor/block_commands.h"
#include "editor/grid_refresh.h"
#include "platform/scripted_ui_services.h"

namespace lumora {
namespace {

// Stands in for the grid's cursor: it starts on the first cell and keeps the last position a
// command reset it to.
struct FixedCursor : BlockCursor {
  int row = 0, col = 1;
  int CurrentRow() const override { return row; }
  void ResetTo(int r, int c) override {
    row = r;
    col = c;
  }
};

// Dialogs that answer from a script and record their captions.
struct ScriptedBlockDialogs : BlockDialogs {
  std::deque<bool> answers;  // OK or Cancel, one per dialog
  ShiftValues shift;         // what the shift dialog leaves
  ShowTime length = 0;       // what the length dialog leaves
  std::vector<std::string> shown;
  // Notes the caption before looking for an answer, so a dialog without a scripted answer still
  // shows up in `shown`. An empty script counts as Cancel, which keeps unexpected dialogs from
  // changing the table.
  bool Next(const std::string& what) {
    shown.push_back(what);
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  bool MarkBlock(MarkRange&, std::uint16_t) override { return Next("mark"); }
  // The values are written even on Cancel, so a command must go by the returned answer and not by
  // the values. The recorded caption is the command's own text in its language.
  bool Shift(ShiftValues& values, const std::string& caption) override {
    values = shift;
    return Next(caption);
  }
  bool Stretch(const StretchBar&, ShowTime, ShowTime& newLength) override {
    newLength = length;
    return Next("stretch");
  }
};

class BlockCommandsTest : public ::testing::Test {
 protected:
  // Writes n cues one time unit apart and marks the first `marked` of them. Row n becomes the
  // blank entry row behind the last cue. The modified flag is cleared last, so what a test finds
  // there comes from the command.
  void Fill(int n, int marked, ShowTime first = 100) {
    for (int i = 0; i < n; ++i) {
      CueRecord r = BlankCue();
      r.Type = 2;
      r.Time = first + i;
      r.Flags = i < marked ? BlockMark : 0;
      table_[i] = r;
    }
    table_[n] = BlankCue();
    table_.SetCueCount(static_cast<std::uint16_t>(n));
    table_.SetModified(false);
  }
  // Builds new commands on the fixture's table, cursor and scripted services. Effects stay in the
  // fixture, so a test can make commands for another language and still read the results.
  BlockCommands Make(UiLanguage lang = UiLanguage::English) {
    return BlockCommands(table_, refresh_, cursor_, dialogs_, boxes_, files_, lang, seconds_);
  }
  bool seconds_ = false;
  CueTable table_;
  NoGridRefresh refresh_;
  FixedCursor cursor_;
  ScriptedBlockDialogs dialogs_;
  ScriptedMessageBoxService boxes_;
  ScriptedFileDialogService files_;
};

TEST_F(BlockCommandsTest, CopyAtTheLimitRefusesBeforeItsDialogButMarksModified) {
  // 1000 cues and 1000 copies would make 2000, one more than the table takes.
  Fill(1000, 1000);
  Make().KopiereBlock2Click();
  EXPECT_TRUE(dialogs_.shown.empty());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "No memory available");
  EXPECT_EQ(boxes_.Shown()[0].kind, MsgKind::Error);
  // The flag is set although the copy was refused and the count stayed at 1000.
  EXPECT_TRUE(table_.Modified());
  EXPECT_EQ(table_.CueCount(), 1000);
}

TEST_F(BlockCommandsTest, RefusalsInEachLanguage) {
  struct Case {
    UiLanguage lang;
    const char* shift;
    const char* copy;
    const char* small;
    const char* shiftCaption;
    const char* copyCaption;
  };
  const Case cases[] = {
      {UiLanguage::German, "Verschieben nicht möglich", "Kopieren nicht möglich",
       "Block muß mindestens 2 Zeilen lang sein!", "Verschiebung", "Kopie verschieben"},
      {UiLanguage::English, "Shifting not possible", "Copying not possible", "Block too small (< 2 Lines) !", "Shift",
       "Shift Copy"},
      {UiLanguage::Dutch, "Verschuiven niet mogelijk", "Kopiëren niet mogelijk",
       "Blok moet minstens 2 regels groot zijn!", "Verschuiving", "Kopie verschuiven"},
  };
  for (const Case& c : cases) {
    // The cues lie at 10, 11 and 12 and only the first is marked, which is too few for the length
    // change and enough for the other two commands.
    Fill(3, 1, 10);
    boxes_.Clear();
    dialogs_.shown.clear();
    // There are 20 units to a second, so 100 units back from 10 would end at -90. Shift and copy
    // are both refused for it, but only after their dialogs.
    dialogs_.shift = {100, true};  // 5 s back from 0:00.50
    // Two answers suffice, as the length change refuses before it asks. If it did ask, a third
    // caption would appear in `shown`.
    dialogs_.answers = {true, true};
    BlockCommands cmds = Make(c.lang);
    cmds.VerschiebeBlock1Click();
    cmds.KopiereBlock2Click();
    cmds.Blockverl1Click();  // one marked cue
    ASSERT_EQ(boxes_.Shown().size(), 3u);
    EXPECT_EQ(boxes_.Shown()[0].text, c.shift);
    EXPECT_EQ(boxes_.Shown()[1].text, c.copy);
    EXPECT_EQ(boxes_.Shown()[2].text, c.small);
    EXPECT_EQ(dialogs_.shown, (std::vector<std::string>{c.shiftCaption, c.copyCaption}));
    EXPECT_EQ(table_.CueCount(), 3);
    EXPECT_EQ(table_[0].Time, 10);
  }
}

TEST_F(BlockCommandsTest, WhatCancelAndEmptyShowsLeaveModified) {
  struct Case {
    const char* name;
    // A pointer to a member function lets the table name the command that each row runs.
    void (BlockCommands::*run)();
    int cues;
    bool modified;
    std::size_t dialogs;
    std::size_t boxes;
  };
  const Case cases[] = {
      {"shift cancelled", &BlockCommands::VerschiebeBlock1Click, 3, false, 1, 0},
      {"copy cancelled", &BlockCommands::KopiereBlock2Click, 3, true, 1, 0},
      {"length cancelled", &BlockCommands::Blockverl1Click, 3, false, 1, 0},
      {"mark cancelled", &BlockCommands::MarkiereBlock1Click, 3, false, 1, 0},
      {"delete in an empty show", &BlockCommands::LscheBlock1Click, 0, false, 0, 0},
      {"delete refused", &BlockCommands::LscheBlock1Click, 3, false, 0, 1},
      {"prepare sync of one cue", &BlockCommands::Abrufvorbereiten1Click, 1, true, 0, 0},
  };
  for (const Case& c : cases) {
    // All cues are marked, so no command stops early for want of a block.
    Fill(c.cues, c.cues);
    boxes_.Clear();
    dialogs_.shown.clear();
    dialogs_.answers = {false};
    BlockCommands cmds = Make();
    (cmds.*c.run)();
    EXPECT_EQ(table_.Modified(), c.modified) << c.name;
    EXPECT_EQ(dialogs_.shown.size(), c.dialogs) << c.name;
    EXPECT_EQ(boxes_.Shown().size(), c.boxes) << c.name;
    EXPECT_EQ(table_.CueCount(), c.cues) << c.name;
  }
}

TEST_F(BlockCommandsTest, ALengthOfZeroChangesNothing) {
  Fill(2, 2);
  // Equal times give the block a length of 0, so there is no distance to scale. The dialog still
  // appears, and OK leaves the table unmodified.
  table_[1].Time = table_[0].Time;
  dialogs_.length = 0;
  dialogs_.answers = {true};
  Make().Blockverl1Click();
  EXPECT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_FALSE(table_.Modified());
}

TEST_F(BlockCommandsTest, DeleteQuestionInEachLanguage) {
  const std::pair<UiLanguage, const char*> cases[] = {{UiLanguage::German, "Block löschen ?"},
                                                      {UiLanguage::English, "Delete block ?"},
                                                      {UiLanguage::Dutch, "blok Wissen ?"}};
  for (const auto& [lang, text] : cases) {
    Fill(4, 2);
    boxes_.Clear();
    // The answer is given anew for each language, after the earlier boxes are cleared.
    boxes_.Answer(MsgAnswer::Yes);
    // The cursor starts away from its home cell so that the reset shows. With two cues left, row 3
    // would also lie beyond the entry row.
    cursor_.row = 3;
    cursor_.col = 5;
    Make(lang).LscheBlock1Click();
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, text);
    EXPECT_EQ(table_.CueCount(), 2);
    EXPECT_EQ(cursor_.row, 0);
    EXPECT_EQ(cursor_.col, 1);
  }
}

TEST_F(BlockCommandsTest, LoadBlockDialogInEachLanguage) {
  struct Case {
    UiLanguage lang;
    const char* title;
    const char* filter;
  };
  const Case cases[] = {
      {UiLanguage::German, "Block laden", "Lumora Dateien(*.LMR)|*.LMR"},
      {UiLanguage::English, "Load Block", "Lumora Files(*.LMR)|*.LMR"},
      {UiLanguage::Dutch, "blok Laden", "Lumora bestanden(*.LMR)|*.LMR"},
  };
  for (const Case& c : cases) {
    Fill(2, 0);
    files_.Choose("");
    Make(c.lang).LadeBlock1Click(false);
    ASSERT_FALSE(files_.Shown().empty());
    // Requests pile up over the languages, so the last one belongs to this round.
    EXPECT_EQ(files_.Shown().back().request.title, c.title);
    EXPECT_EQ(files_.Shown().back().request.filter, c.filter);
    EXPECT_EQ(files_.Shown().back().request.defaultExtension, "LMR");
    EXPECT_FALSE(table_.Modified());
  }
}

}  // namespace
}  // namespace lumora
