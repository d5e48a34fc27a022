/*
 * Runs the three dialogs modally: Execute takes the caller's values, waits in exec() and returns
 * whether OK was pressed. The mark and shift dialogs keep a pointer to the caller's values during
 * Execute and write to them as soon as a field is left or the sign is turned, so Cancel does not
 * bring the old values back. The stretch dialog works on its own copies and hands the length over
 * at the end. Both time dialogs take the time form anew at each Execute.
 */
#include "editor/block_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cstdio>

#include "editor/block_texts.h"
#include "editor/keyed_scroll_bar.h"
#include "show/show_time.h"

namespace lumora {

namespace {

QString Utf8(const char* s) { return QString::fromUtf8(s); }

// Fills up with zeros, so 7 becomes 0007 and takes all four places of the input mask.
QString Padded4(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4.4d", v);
  return QString::fromLatin1(buf);
}

// OK and Cancel in a row, wired to accept and reject unless ok is handled
// by the dialog itself.
QHBoxLayout* ButtonRow(QDialog* dlg, UiLanguage lang, QPushButton** okOut) {
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"), dlg);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(Utf8(Pick(lang, blocktext::CancelButton)), dlg);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  // Only Cancel is connected here. The caller receives OK through okOut and must connect it, which
  // lets it read its fields before accept().
  QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  *okOut = ok;
  // The row has no parent yet; the caller's addLayout takes ownership.
  return row;
}

}  // namespace

// ---- TMarkBlockDlg ----

TMarkBlockDlg::TMarkBlockDlg(UiLanguage lang, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MarkBlockDlg"));
  setWindowTitle(Utf8(Pick(lang, blocktext::MarkCaption)));
  auto* grid = new QGridLayout;
  auto field = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    // Four optional digits.
    e->setInputMask(QStringLiteral("0000"));
    e->setMaxLength(4);
    e->setText(QStringLiteral("0000"));
    return e;
  };
  markVon_ = field("MarkVon");
  markBis_ = field("MarkBis");
  grid->addWidget(new QLabel(Utf8(Pick(lang, blocktext::MarkFrom)), this), 0, 0);
  grid->addWidget(markVon_, 0, 1);
  grid->addWidget(new QLabel(Utf8(Pick(lang, blocktext::MarkTo)), this), 1, 0);
  grid->addWidget(markBis_, 1, 1);
  QPushButton* ok = nullptr;
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addLayout(ButtonRow(this, lang, &ok));
  // editingFinished comes on Enter as well as on loss of focus, so the handlers may run more than
  // once for the same text.
  connect(markVon_, &QLineEdit::editingFinished, this, &TMarkBlockDlg::MarkVonExit);
  connect(markBis_, &QLineEdit::editingFinished, this, &TMarkBlockDlg::MarkBisExit);
  connect(ok, &QPushButton::clicked, this, &TMarkBlockDlg::OKBtnClick);
}

// The fields are not filled from range; they still show what the last use left in them. range must
// stay valid until exec() returns.
bool TMarkBlockDlg::Execute(MarkRange& range, std::uint16_t cueCount) {
  range_ = &range;
  count_ = cueCount;
  markVon_->setFocus();
  bool ok = exec() == QDialog::Accepted;
  // A field can still lose the focus after the dialog has closed. With the pointer cleared, the
  // exit handlers then return at once instead of writing to the caller's range.
  range_ = nullptr;
  return ok;
}

void TMarkBlockDlg::MarkVonExit() {
  if (!range_) return;
  range_->from = static_cast<std::uint16_t>(ParseBounded(markVon_->text().toStdString(), count_));
  // Writing the number back shows the user the value that was taken, which the bound may have
  // changed.
  markVon_->setText(Padded4(range_->from));
}

void TMarkBlockDlg::MarkBisExit() {
  if (!range_) return;
  range_->to = static_cast<std::uint16_t>(ParseBounded(markBis_->text().toStdString(), count_));
  markBis_->setText(Padded4(range_->to));
}

void TMarkBlockDlg::OKBtnClick() {
  // Pressing OK takes the focus from the field being typed in.
  MarkVonExit();
  MarkBisExit();
  *range_ = NormaliseMarkRange(*range_, count_);
  // Normalising may have swapped the ends: 0009 and 0003 typed in a show of 20 cues now read 0003
  // and 0009.
  markVon_->setText(Padded4(range_->from));
  markBis_->setText(Padded4(range_->to));
  accept();
}

// ---- TShiftDlg ----

TShiftDlg::TShiftDlg(UiLanguage lang, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ShiftDlg"));
  setWindowTitle(Utf8(Pick(lang, blocktext::ShiftCreatedCaption)));
  label_ = new QLabel(Utf8(Pick(lang, blocktext::ShiftLabel)), this);
  label_->setObjectName(QStringLiteral("LblUm"));
  sign_ = new QPushButton(QStringLiteral("+"), this);
  sign_->setObjectName(QStringLiteral("BtnShiftSign"));
  sign_->setFixedWidth(28);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("BShiftEdit"));
  auto* row = new QHBoxLayout;
  row->addWidget(label_);
  row->addWidget(sign_);
  row->addWidget(edit_, 1);
  QPushButton* ok = nullptr;
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(row);
  outer->addLayout(ButtonRow(this, lang, &ok));
  connect(sign_, &QPushButton::clicked, this, &TShiftDlg::BtnShiftSignClick);
  connect(edit_, &QLineEdit::editingFinished, this, &TShiftDlg::BShiftEditExit);
  // Reads the field before closing, so the amount typed last is in the caller's values when
  // Execute returns.
  connect(ok, &QPushButton::clicked, this, [this] {
    BShiftEditExit();
    accept();
  });
  // The form sees the keys first: '+' and '-' turn the sign wherever the
  // focus is.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

bool TShiftDlg::Execute(ShiftValues& values, const std::string& caption, bool timeFormatSeconds) {
  values_ = &values;
  seconds_ = timeFormatSeconds;
  setWindowTitle(QString::fromStdString(caption));
  // '0' is Qt's optional digit.
  edit_->setInputMask(timeFormatSeconds ? QStringLiteral("00000.00") : QStringLiteral("00:00.00"));
  // The text has to follow the mask, because QLineEdit fits new text into the mask in force at
  // that moment.
  edit_->setText(QString::fromStdString(FormatTimePadded(values.amount, seconds_)));
  ShowSign();
  edit_->setFocus();
  // Selects the first digit, so typing starts by replacing it.
  edit_->setSelection(0, 1);
  bool ok = exec() == QDialog::Accepted;
  values_ = nullptr;
  return ok;
}

// Turns the direction directly in the caller's values; outside Execute there are none and the
// click does nothing.
void TShiftDlg::BtnShiftSignClick() {
  if (!values_) return;
  values_->backwards = !values_->backwards;
  ShowSign();
}

void TShiftDlg::ShowSign() {
  sign_->setText(values_ && values_->backwards ? QStringLiteral("-") : QStringLiteral("+"));
}

void TShiftDlg::BShiftEditExit() {
  if (!values_) return;
  values_->amount = ParseTime(edit_->text().toStdString(), seconds_);
  // The amount carries no sign of its own, as the direction is kept in backwards. A negative
  // amount would turn it round a second time in Signed().
  if (values_->amount < 0) values_->amount = 0;
  edit_->setText(QString::fromStdString(FormatTimePadded(values_->amount, seconds_)));
}

// Sees the keys meant for the child widgets. Returning true keeps '+' and '-' from reaching the
// edit field or a button; other events go on as usual.
bool TShiftDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->text() == QLatin1String("+") || key->text() == QLatin1String("-")) {
      BtnShiftSignClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The filter sits on the child widgets only, so this covers keys that go to the dialog itself.
void TShiftDlg::keyPressEvent(QKeyEvent* event) {
  if (event->text() == QLatin1String("+") || event->text() == QLatin1String("-")) {
    BtnShiftSignClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---- TStretchDlg ----

TStretchDlg::TStretchDlg(UiLanguage lang, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("StretchDlg"));
  setWindowTitle(Utf8(Pick(lang, blocktext::StretchCaption)));
  // No window buttons, as designed.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  panel_ = new QLabel(this);
  panel_->setObjectName(QStringLiteral("PanelStretch"));
  panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel_->setAlignment(Qt::AlignCenter);
  bar_ = new KeyedScrollBar(Qt::Horizontal, this);
  bar_->setObjectName(QStringLiteral("StretchBar"));
  bar_->setPageStep(10);
  QPushButton* ok = nullptr;
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(panel_);
  outer->addWidget(bar_);
  outer->addLayout(ButtonRow(this, lang, &ok));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(bar_, &QScrollBar::valueChanged, this, &TStretchDlg::StretchBarChange);
}

// newLength is written on Cancel too, so the caller has to go by the return value.
bool TStretchDlg::Execute(const StretchBar& bar, ShowTime offset, ShowTime& newLength, bool timeFormatSeconds) {
  setup_ = bar;
  offset_ = offset;
  seconds_ = timeFormatSeconds;
  {
    // Setting the range can already move the old value and emit valueChanged. Signals are held
    // back during the setup, which is why newLength_ and the panel are set by hand below.
    QSignalBlocker quiet(bar_);
    // A negative length gives the ends in reverse order: -100 yields minimum -50 and maximum -200.
    // The range is set before the value, since the bar limits the value to its range.
    bar_->setRange(std::min(bar.minimum, bar.maximum), std::max(bar.minimum, bar.maximum));
    bar_->setValue(bar.position);
  }
  newLength_ = setup_.step * bar_->value();
  // Shows the exact length, which need not be a multiple of the step: 16010 with step 20 gives
  // position 800, so newLength_ starts at 16000.
  panel_->setText(QString::fromStdString(FormatTime(offset_ + bar.length, seconds_)));
  bool ok = exec() == QDialog::Accepted;
  newLength = newLength_;
  return ok;
}

// With step 20, position 900 means a length of 18000; the offset is added for the display only.
void TStretchDlg::StretchBarChange(int position) {
  newLength_ = setup_.step * position;
  panel_->setText(QString::fromStdString(FormatTime(offset_ + newLength_, seconds_)));
}

}  // namespace lumora
