/*
 * Builds the generator dialog in code and turns the state of its controls into StandardShowValues.
 * The controls themselves hold the state: SliderStartTrack reads them all and rewrites the three
 * time labels, and every control signal leads to it. Execute runs the dialog modally and hands out
 * the values only when it was accepted.
 */
#include "editor/standard_show_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/block_texts.h"

namespace lumora {

namespace {

QString Utf8(const char* s) { return QString::fromUtf8(s); }

// The range must be set before the position, because a slider limits its value to the current
// range: with the toolkit's default maximum of 99, a position of 200 would be cut. Arrow keys and
// page steps move by the same amount.
QSlider* MakeSlider(QWidget* parent, const char* name, int low, int high, int step, int position) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(low, high);
  s->setSingleStep(step);
  s->setPageStep(step);
  s->setValue(position);
  return s;
}

QLabel* MakeLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  // A fixed minimum keeps the sliders from changing width as the label goes from "9.9 s" to "10.0
  // s".
  l->setMinimumWidth(60);
  return l;
}

}  // namespace

TStandardProjekt::TStandardProjekt(UiLanguage lang, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("StandardProjekt"));
  setWindowTitle(Utf8(Pick(lang, standardtext::Caption)));
  // All three sliders count in 1/20 s, so this one runs from 2 to 20 seconds and starts at 10.
  sliderStart_ = MakeSlider(this, "SliderStart", 40, 400, 2, 200);
  sliderStand_ = MakeSlider(this, "SliderStand", 20, 400, 2, 100);
  // The step of 10 matches the generator, which divides the fade by 10 to get the cue's rate.
  sliderUe_ = MakeSlider(this, "SliderUe", 0, 400, 10, 40);
  lblStart_ = MakeLabel(this, "LblStart");
  lblStand_ = MakeLabel(this, "LblStand");
  lblUe_ = MakeLabel(this, "LblUe");
  // The leading blank does no harm, since SlideCountFromText skips blanks in front of the number.
  editDia_ = new QLineEdit(QStringLiteral(" 10"), this);
  editDia_->setObjectName(QStringLiteral("EditDia"));

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Utf8(Pick(lang, standardtext::StartLabel)), this), 0, 0);
  grid->addWidget(sliderStart_, 0, 1);
  grid->addWidget(lblStart_, 0, 2);
  grid->addWidget(new QLabel(Utf8(Pick(lang, standardtext::WaitLabel)), this), 1, 0);
  grid->addWidget(sliderStand_, 1, 1);
  grid->addWidget(lblStand_, 1, 2);
  grid->addWidget(new QLabel(Utf8(Pick(lang, standardtext::RateLabel)), this), 2, 0);
  grid->addWidget(sliderUe_, 2, 1);
  grid->addWidget(lblUe_, 2, 2);
  grid->addWidget(new QLabel(Utf8(Pick(lang, standardtext::CountLabel)), this), 3, 0);
  grid->addWidget(editDia_, 3, 1);

  auto* projectors = new QHBoxLayout;
  projectors->addWidget(new QLabel(Utf8(Pick(lang, standardtext::ProjectorLabel)), this));
  auto* group = new QButtonGroup(this);
  // Exclusive checking means that choosing one projector count releases the other.
  group->setExclusive(true);
  for (int i = 0; i < 3; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 2));
    b->setText(QString::number(i + 2));
    b->setCheckable(true);
    group->addButton(b);
    projectors->addWidget(b);
    // The index is the projector count less 2; SliderStartTrack relies on this order.
    speed_[i] = b;
  }
  speed_[0]->setChecked(true);
  projectors->addStretch(1);

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QString::fromLatin1(standardtext::StartButton), this);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(Utf8(Pick(lang, blocktext::CancelButton)), this);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addLayout(projectors);
  outer->addLayout(buttons);

  // Every change of a control reads the values anew.
  for (QSlider* s : {sliderStart_, sliderStand_, sliderUe_}) {
    // The connections are made after the initial positions are set, so building the controls does
    // not call SliderStartTrack before all of them exist.
    connect(s, &QSlider::valueChanged, this, [this] { SliderStartTrack(); });
  }
  for (QToolButton* b : speed_) connect(b, &QToolButton::clicked, this, [this] { SliderStartTrack(); });
  // Fires on Enter or when the field loses focus, not on each typed character.
  connect(editDia_, &QLineEdit::editingFinished, this, [this] { SliderStartTrack(); });
  // No signal has run yet, so this call gives the labels their first texts.
  SliderStartTrack();
}

// The count is limited in the returned values only; the text in the field stays as typed. The
// signal connections ignore the result and need just the label update.
StandardShowValues TStandardProjekt::SliderStartTrack() {
  StandardShowValues v;
  v.start = sliderStart_->value();
  v.wait = sliderStand_->value();
  v.fade = sliderUe_->value();
  v.count = SlideCountFromText(editDia_->text().toStdString());
  // Two projectors are the fallback when neither of the other buttons is checked.
  v.projectors = speed_[2]->isChecked() ? 4 : (speed_[1]->isChecked() ? 3 : 2);
  lblStand_->setText(QString::fromStdString(SliderValueText(v.wait)));
  lblStart_->setText(QString::fromStdString(SliderValueText(v.start)));
  lblUe_->setText(QString::fromStdString(SliderValueText(v.fade)));
  return v;
}

// On cancel the caller's values stay untouched, but the controls keep what the user set and show
// it again at the next call.
bool TStandardProjekt::Execute(StandardShowValues& values) {
  SliderStartTrack();
  if (exec() != QDialog::Accepted) return false;
  // Read again after the dialog has closed, since the values read before exec() predate the user's
  // changes.
  values = SliderStartTrack();
  return true;
}

}  // namespace lumora
