/*
 * Shows the controller's memory directory as a table and passes the chosen row to the caller's
 * transmit function. The constructor fixes the widths and row height, and ShowDirectory fills the
 * rows, sizes the grid to them and blocks in exec. During that time a click on the transmit button
 * runs the callback, which may move the gauge through SetGauge. The dialog closes with accept only
 * when the callback returns true.
 */
#include "controller/memory_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace lumora {

namespace {

// The columns: slot number, Name, Cues, Datum, Clk, TCT, Max.
constexpr std::array<int, 7> MemGridColumnWidths = {15, 100, 40, 85, 30, 35, 40};

}  // namespace

TMemoryDlg::TMemoryDlg(UiLanguage lang, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TMemoryDlg"));
  setWindowTitle(QString::fromUtf8(MemoryDlgCaption(lang)));
  setModal(true);
  grid_ = new QTableWidget(this);
  grid_->setObjectName(QStringLiteral("MemGrid"));
  grid_->setColumnCount(7);
  grid_->setHorizontalHeaderLabels({"", "Name", "Cues", "Datum", "Clk", "TCT", "Max."});
  grid_->verticalHeader()->hide();
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The first column is narrower than Qt's header would allow by itself.
  grid_->horizontalHeader()->setMinimumSectionSize(1);
  grid_->verticalHeader()->setMinimumSectionSize(1);
  // The scroll bars are off, so the grid must be as wide as its columns: 345 pixels plus the frame
  // on both sides.
  int width = 2 * grid_->frameWidth();
  for (int c = 0; c < 7; ++c) {
    grid_->setColumnWidth(c, MemGridColumnWidths[static_cast<std::size_t>(c)]);
    width += MemGridColumnWidths[static_cast<std::size_t>(c)];
  }
  grid_->setFixedWidth(width);
  // Rows of 20 pixels below a header of 19 inside the frame: three slots in
  // 81 pixels, four in 101, as designed; taller when the font needs it.
  rowHeight_ = std::max(20, grid_->fontMetrics().height() + 4);
  grid_->verticalHeader()->setDefaultSectionSize(rowHeight_);
  grid_->horizontalHeader()->setFixedHeight(
      std::max(rowHeight_ - 1, grid_->horizontalHeader()->fontMetrics().height() + 2));
  gauge_ = new QProgressBar(this);
  gauge_->setObjectName(QStringLiteral("MemGauge"));
  ok_ = new QPushButton(QString::fromUtf8(MemoryDlgTransmit(lang)), this);
  ok_->setObjectName(QStringLiteral("OKBtn"));
  cancel_ = new QPushButton(QString::fromUtf8(MemoryDlgCancel(lang)), this);
  cancel_->setObjectName(QStringLiteral("CancelBtn"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addWidget(gauge_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &TMemoryDlg::OKBtnClick);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TMemoryDlg::ShowDirectory(const MemoryDirectory& dir, const std::function<bool(int row)>& transmit) {
  // The dialog can be shown again, so the gauge goes back to the start first.
  SetGauge(0, 1);
  grid_->setRowCount(dir.SlotCount);
  for (int j = 0; j < dir.SlotCount; ++j) {
    auto cells = DirectoryRow(dir, j);
    for (int c = 0; c < 7; ++c) grid_->setItem(j, c, new QTableWidgetItem(QString::fromLatin1(cells[c].c_str())));
  }
  // Every slot on screen below the header, nothing to scroll.
  grid_->setFixedHeight(2 * grid_->frameWidth() + grid_->horizontalHeader()->height() + dir.SlotCount * rowHeight_);
  if (dir.SlotCount > 0) grid_->selectRow(0);
  // Only the address is kept, so the caller's function has to outlive exec; clearing it afterwards
  // keeps a later click from reaching a dead object.
  transmit_ = &transmit;
  exec();
  transmit_ = nullptr;
}

void TMemoryDlg::SetGauge(int value, int maximum) {
  // The maximum goes first, as QProgressBar ignores a value outside its range. It is at least 1
  // because a range of 0 to 0 would show a busy indicator.
  gauge_->setMaximum(maximum > 0 ? maximum : 1);
  gauge_->setValue(value);
}

void TMemoryDlg::OKBtnClick() {
  // Rows count from 1 for the callback. Without a current row Qt gives -1, which becomes 0, and
  // TransmitToRow refuses that.
  int row = grid_->currentRow() + 1;
  if (transmit_ && *transmit_ && (*transmit_)(row)) accept();
}

}  // namespace lumora
