// The grid model repaints exactly what a table change touches.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <set>
#include <utility>

#include "editor/cue_grid_model.h"
#include "show/grid_text.h"

namespace lumora {
namespace {

constexpr int GapColumn = 7;

// Every (row, column) that dataChanged signals covered.
std::set<std::pair<int, int>> Covered(const QSignalSpy& spy) {
  std::set<std::pair<int, int>> cells;
  for (const auto& args : spy) {
    auto tl = args.at(0).value<QModelIndex>();
    auto br = args.at(1).value<QModelIndex>();
    for (int r = tl.row(); r <= br.row(); ++r)
      for (int c = tl.column(); c <= br.column(); ++c) cells.insert({r, c});
  }
  return cells;
}

TEST(CueGridModel, AChangedRowAlsoRepaintsTheGapAboveIt) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  CueTable table;
  CueGridModel model(table, [](const CueTable& t, int row, int col) { return CellText(t, row, col, false); });
  table.SetListener(&model);
  for (int t : {100, 141, 300, 400}) {
    table.EntryRow().Type = static_cast<std::uint8_t>(CueType::Diss);
    table.EntryRow().Time = t;
    table.CommitEntryRow();
  }
  QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
  // The new cue at row 1 lies between 100 and 141, so row 0's gap shrinks.
  table.InsertCue(1);
  ASSERT_EQ(table[1].Time, 120);
  auto cells = Covered(spy);
  EXPECT_TRUE(cells.count({0, GapColumn})) << "gap of the row above the insert not repainted";
  EXPECT_EQ(model.data(model.index(0, GapColumn), Qt::DisplayRole).toString(), QString("01.00"));
  for (int r = 1; r <= table.CueCount(); ++r) EXPECT_TRUE(cells.count({r, 0})) << r;
}

}  // namespace
}  // namespace lumora
