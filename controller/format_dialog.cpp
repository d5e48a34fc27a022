/*
 * Runs a time-code generation from a modal dialog with a start field, an end field and a progress
 * bar. ShowFor prepares fields and generation and blocks in exec; edits flow through
 * ParseFormatField into the generation. The Start button doubles as Stop, and while it runs a
 * one-second timer calls Tick and moves the bar. Each way of stopping passes through ShowStopped,
 * which unlocks the fields and halts the timer.
 */
#include "controller/format_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace lumora {

// The generation is held by reference and must outlive the dialog.
TFormatDlg::TFormatDlg(UiLanguage lang, TimecodeGeneration& generation, std::function<std::uint16_t()> hardware_type,
                       QWidget* parent)
    : QDialog(parent), gen_(generation), hardwareType_(std::move(hardware_type)) {
  setObjectName(QStringLiteral("TFormatDlg"));
  setWindowTitle(QString::fromUtf8(FormatDlgCaption(lang)));
  setModal(true);
  from_ = new QLineEdit(this);
  from_->setObjectName(QStringLiteral("TCvon"));
  to_ = new QLineEdit(this);
  to_->setObjectName(QStringLiteral("TCBis"));
  lblBis_ = new QLabel(QString::fromUtf8(FormatDlgTo(lang)), this);
  lblBis_->setObjectName(QStringLiteral("LblBis"));
  gauge_ = new QProgressBar(this);
  gauge_->setObjectName(QStringLiteral("FormatGauge"));
  ok_ = new QPushButton(QStringLiteral("Start"), this);
  ok_->setObjectName(QStringLiteral("OKBtn"));
  cancel_ = new QPushButton(QString::fromUtf8(FormatDlgCancel(lang)), this);
  cancel_->setObjectName(QStringLiteral("BtnCancel"));
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("FormTimer"));
  timer_->setInterval(1000);
  auto* layout = new QGridLayout(this);
  layout->addWidget(from_, 0, 0);
  layout->addWidget(lblBis_, 0, 1);
  layout->addWidget(to_, 0, 2);
  layout->addWidget(gauge_, 1, 0, 1, 3);
  layout->addWidget(ok_, 2, 0);
  layout->addWidget(cancel_, 2, 2);
  connect(from_, &QLineEdit::textChanged, this,
          [this](const QString& t) { gen_.SetFrom(ParseFormatField(t.toStdString(), seconds_)); });
  connect(to_, &QLineEdit::textChanged, this,
          [this](const QString& t) { gen_.SetTo(ParseFormatField(t.toStdString(), seconds_)); });
  connect(ok_, &QPushButton::clicked, this, &TFormatDlg::OKBtnClick);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(timer_, &QTimer::timeout, this, &TFormatDlg::FormTimerTimer);
}

void TFormatDlg::ShowFor(bool time_format_seconds) {
  // Set before the texts, because the textChanged handlers parse with seconds_.
  seconds_ = time_format_seconds;
  FormatFields f = FormatFieldsFor(seconds_);
  // Reset comes before setText, whose handlers write the new range into the generation; the other
  // way round it would act on values just entered.
  gen_.Reset(seconds_);
  from_->setInputMask(QString::fromLatin1(f.Mask));
  to_->setInputMask(QString::fromLatin1(f.Mask));
  from_->setText(QString::fromLatin1(f.FromText));
  to_->setText(QString::fromLatin1(f.ToText));
  gauge_->setRange(0, 100);
  gauge_->setValue(0);
  ShowStopped();
  exec();
}

void TFormatDlg::ShowStopped() {
  from_->setEnabled(true);
  to_->setEnabled(true);
  cancel_->setEnabled(true);
  ok_->setText(QStringLiteral("Start"));
  timer_->stop();
}

void TFormatDlg::OKBtnClick() {
  if (gen_.Running()) {
    gen_.Stop();
    ShowStopped();
    return;
  }
  // Locking the fields keeps their handlers from changing the range during a run.
  from_->setEnabled(false);
  to_->setEnabled(false);
  cancel_->setEnabled(false);
  ok_->setText(QStringLiteral("Stop"));
  gen_.Start();
  // The range comes from the generation, so bar and GaugeValue use the same scale.
  gauge_->setRange(gen_.From(), gen_.To());
  gauge_->setValue(gen_.From());
  timer_->start();
}

void TFormatDlg::FormTimerTimer() {
  // Without a hardware_type callback, Tick gets 0. The bar is updated before the stop is handled,
  // so it shows the final position.
  bool stopped = gen_.Tick(hardwareType_ ? hardwareType_() : 0);
  gauge_->setValue(gen_.GaugeValue());
  if (stopped) ShowStopped();
}

// Escape and closing the window arrive here through reject even while Cancel is disabled, so a
// running generation is stopped before the dialog closes.
void TFormatDlg::done(int result) {
  if (gen_.Running()) {
    gen_.Stop();
    ShowStopped();
  }
  QDialog::done(result);
}

}  // namespace lumora
