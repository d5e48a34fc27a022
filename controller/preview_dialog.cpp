/*
 * Builds the modal preview dialog and hands its input to the session, which runs the cues.
 * Letters, the plus and minus buttons and the 9 by 9 grid each end in a session call followed by
 * Refresh, which reads projector and slide back and redraws label and grid. Keys reach HandleKey
 * through the event filter on the grid or through keyPressEvent, and act like the matching
 * buttons. The flag updating_ keeps Refresh's own move of the current cell from counting as a
 * choice.
 */
#include "controller/preview_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumora {

TPreViewDlg::TPreViewDlg(UiLanguage lang, PreviewSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("TPreViewDlg"));
  setWindowTitle(QStringLiteral("Preview"));
  setModal(true);
  const PreviewTexts t = PreviewTextsFor(lang);
  alpha_ = new QWidget(this);
  alpha_->setObjectName(QStringLiteral("AlphaPanel1"));
  alpha_->setToolTip(QString::fromUtf8(t.LettersHint));
  auto* letters = new QHBoxLayout(alpha_);
  letters->setContentsMargins(0, 0, 0, 0);
  letters->setSpacing(1);
  auto* group = new QButtonGroup(this);
  // Checking one letter unchecks the last, so ShowFor and LetterClick need only check the new one.
  group->setExclusive(true);
  for (int p = 0; p < 16; ++p) {
    auto* b = new QToolButton(alpha_);
    b->setObjectName(QStringLiteral("AlphaPanel1_%1").arg(QChar('A' + p)));
    b->setText(QString(QChar('A' + p)));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    group->addButton(b, p);
    letters->addWidget(b);
    letters_[static_cast<std::size_t>(p)] = b;
    // setChecked does not emit clicked, so LetterClick can check its own button without being
    // called again.
    connect(b, &QToolButton::clicked, this, [this, p] { LetterClick(p); });
  }
  grid_ = new QTableWidget(9, 9, this);
  grid_->setObjectName(QStringLiteral("PreViewGrid"));
  grid_->setToolTip(QString::fromUtf8(t.GridHint));
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Otherwise a digit typed on the grid would open a cell editor.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Same numbering as ChooseCell: 21 lands in row 21 / 9 = 2, column 21 % 9 = 3.
  for (int i = 0; i < 81; ++i) grid_->setItem(i / 9, i % 9, new QTableWidgetItem(QString::number(i)));
  // Cells of 24 x 18 pixels, smaller than the (hidden) headers allow by
  // themselves; the grid is just large enough for all 81.
  grid_->horizontalHeader()->setMinimumSectionSize(1);
  grid_->verticalHeader()->setMinimumSectionSize(1);
  for (int i = 0; i < 9; ++i) {
    grid_->setColumnWidth(i, 24);
    grid_->setRowHeight(i, 18);
  }
  grid_->setFixedSize(9 * 24 + 2 * grid_->frameWidth(), 9 * 18 + 2 * grid_->frameWidth());
  // The table handles key presses itself, so letters, + and - must be caught before it sees them.
  grid_->installEventFilter(this);
  label_ = new QLabel(QStringLiteral("A 00"), this);
  label_->setObjectName(QStringLiteral("PreViewLabel"));
  QFont big = label_->font();
  big.setPointSize(24);
  big.setBold(true);
  label_->setFont(big);
  minus_ = new QPushButton(QStringLiteral("-"), this);
  minus_->setObjectName(QStringLiteral("MinusBtn"));
  minus_->setToolTip(QString::fromUtf8(t.MinusHint));
  // Keeps Enter on OK even when this button has the focus.
  minus_->setAutoDefault(false);
  plus_ = new QPushButton(QStringLiteral("+"), this);
  plus_->setObjectName(QStringLiteral("PlusBtn"));
  plus_->setToolTip(QString::fromUtf8(t.PlusHint));
  plus_->setAutoDefault(false);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("PreViewSlider"));
  // Whole seconds. Moving the slider runs no cue; LetterClick reads its value at the next letter.
  slider_->setRange(0, 10);
  slider_->setToolTip(QString::fromUtf8(t.SliderHint));
  slider_->setFocusPolicy(Qt::NoFocus);
  ok_ = new QPushButton(QString::fromUtf8(t.OkCaption), this);
  ok_->setObjectName(QStringLiteral("OKBtn"));
  ok_->setToolTip(QString::fromUtf8(t.OkHint));
  ok_->setDefault(true);

  auto* scale = new QHBoxLayout;
  scale->addWidget(new QLabel(QStringLiteral("0s"), this));
  scale->addStretch();
  scale->addWidget(new QLabel(QStringLiteral("5s"), this));
  scale->addStretch();
  scale->addWidget(new QLabel(QStringLiteral("10s"), this));
  auto* side = new QVBoxLayout;
  side->addWidget(label_);
  auto* steps = new QHBoxLayout;
  steps->addWidget(minus_);
  steps->addWidget(plus_);
  side->addLayout(steps);
  side->addLayout(scale);
  side->addWidget(slider_);
  side->addStretch();
  side->addWidget(ok_);
  auto* body = new QHBoxLayout;
  body->addWidget(grid_);
  body->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(alpha_);
  layout->addLayout(body);

  connect(plus_, &QPushButton::clicked, this, [this] {
    session_.Plus();
    Refresh();
  });
  connect(minus_, &QPushButton::clicked, this, [this] {
    session_.Minus();
    Refresh();
  });
  // Fires for the mouse and the arrow keys, but also for setCurrentCell in Refresh, where the
  // guard prevents a second tray cue. After a step from 20 to 21, Refresh moves to row 2, column 3
  // and this returns at once. Row and column are -1 when no cell is current.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    if (updating_ || row < 0 || column < 0) return;
    session_.ChooseCell(column, row);
    Refresh();
  });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void TPreViewDlg::ShowFor(int projector) {
  // Must come before exec, which returns only once the dialog is closed.
  session_.Open(projector & 15);
  letters_[static_cast<std::size_t>(session_.Projector())]->setChecked(true);
  Refresh();
  exec();
}

void TPreViewDlg::LetterClick(int p) {
  // Needed when a key chose the letter; a mouse click has already checked the button.
  letters_[static_cast<std::size_t>(p)]->setChecked(true);
  session_.ChooseProjector(p, slider_->value());
  Refresh();
}

void TPreViewDlg::Refresh() {
  updating_ = true;
  label_->setText(QString::fromStdString(PreviewLabelText(session_.Projector(), session_.Slide())));
  grid_->setCurrentCell(session_.CellRow(), session_.CellColumn());
  updating_ = false;
}

void TPreViewDlg::keyPressEvent(QKeyEvent* event) {
  if (!HandleKey(event)) QDialog::keyPressEvent(event);
}

bool TPreViewDlg::eventFilter(QObject* watched, QEvent* event) {
  // True keeps the key from the table; the arrows are not handled here, so they still reach it and
  // move the current cell.
  if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event))) return true;
  return QDialog::eventFilter(watched, event);
}

bool TPreViewDlg::HandleKey(QKeyEvent* event) {
  // Goes by the typed character, so case does not matter: c becomes C, index 2. Keys without text
  // fall through to false.
  const QString text = event->text();
  if (text.size() == 1) {
    const QChar c = text[0].toUpper();
    if (c >= QChar('A') && c <= QChar('P')) {
      LetterClick(c.unicode() - 'A');
      return true;
    }
    if (c == QChar('+')) {
      plus_->click();
      return true;
    }
    if (c == QChar('-')) {
      minus_->click();
      return true;
    }
  }
  return false;
}

}  // namespace lumora
