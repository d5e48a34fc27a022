#include "controller/memory_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumora {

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
  const int widths[7] = {15, 100, 40, 85, 30, 35, 40};
  for (int c = 0; c < 7; ++c) grid_->setColumnWidth(c, widths[c]);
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
  SetGauge(0, 1);
  grid_->setRowCount(dir.SlotCount);
  for (int j = 0; j < dir.SlotCount; ++j) {
    auto cells = DirectoryRow(dir, j);
    for (int c = 0; c < 7; ++c) grid_->setItem(j, c, new QTableWidgetItem(QString::fromLatin1(cells[c].c_str())));
  }
  // Three slots fit in 81 pixels, four in 101 (the header row included).
  grid_->setFixedHeight(dir.SlotCount == 3 ? 81 : 101);
  if (dir.SlotCount > 0) grid_->selectRow(0);
  transmit_ = &transmit;
  exec();
  transmit_ = nullptr;
}

void TMemoryDlg::SetGauge(int value, int maximum) {
  gauge_->setMaximum(maximum > 0 ? maximum : 1);
  gauge_->setValue(value);
}

void TMemoryDlg::OKBtnClick() {
  int row = grid_->currentRow() + 1;
  if (transmit_ && *transmit_ && (*transmit_)(row)) accept();
}

}  // namespace lumora
