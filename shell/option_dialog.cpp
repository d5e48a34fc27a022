#include "shell/option_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/ui_texts.h"

namespace lumora {

namespace {

// The dialog is designed in English; its captions in the three languages,
// found by the control's name.
constexpr ControlText Captions[] = {
    {"OptionDlg", {"Einstellungen", "Options", "Instellingen"}},
    {"SecBox", {"Zeitanzeige", "Time Format", "Tijdweergave"}},
    {"ComBox", {"Schnittstelle", "Port Select", "Interface"}},
    {"TcToleranz", {"TC tolerance", "TC tolerance", "TC tolerantie"}},
    {"OptClkTitle", {"Clk Source bei Start", "Clk source at start = ", "Klok-bron bij start"}},
    {"BtnOptSave", {"Sichern", "Save", "Opslaan "}},
    {"CancelBtn", {"Abbrechen", "Cancel", "Annuleer"}},
    {"TcinBox_1", {"Digital", "Digital", "Digitaal"}},
    {"TcinBox_2", {"Analog", "Analog", "Analoog"}},
};

QString Latin(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TOptionDlg::TOptionDlg(UiLanguage lang, QWidget* parent) : QDialog(parent) {
  SetUpWindow();
  AddTimecodeAndPortGroups();
  AddVexioGroup();
  AddAutoplayAndTolerance();
  AddTimeFormatGroup();
  AddClockSourceChoice();
  AddButtons();
  ApplyCaptions(lang);
}

void TOptionDlg::SetUpWindow() {
  setObjectName(QStringLiteral("OptionDlg"));
  setWindowTitle(QStringLiteral("Options"));
  setFixedSize(315, 340);
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(13);
  f.setBold(true);
  setFont(f);
}

void TOptionDlg::AddTimecodeAndPortGroups() {
  QWidget* tcinBox = nullptr;
  tcin_ = RadioGroup("TcinBox", "TimeCode in", {"Auto", "Digital", "Analog"}, &tcinBox);
  tcinBox->setGeometry(8, 8, 140, 90);

  QWidget* comBox = nullptr;
  com_ = RadioGroup("ComBox", "Port Select", {"COM1", "COM2", "VEXIO"}, &comBox);
  comBox->setGeometry(160, 8, 147, 90);
  comBox->setToolTip(QStringLiteral("Diese Einstellungen erst nach Neustart wirksam"));
  connect(com_, &QButtonGroup::idClicked, this, [this](int) { ComBoxClick(); });
}

void TOptionDlg::AddVexioGroup() {
  auto* vexioBox = new QGroupBox(QStringLiteral("VEXIO"), this);
  vexioBox->setObjectName(QStringLiteral("VexioBox"));
  vexioBox->setGeometry(160, 104, 147, 50);
  auto* adr = new QLabel(QStringLiteral("Adr:"), vexioBox);
  adr->setGeometry(8, 20, 34, 20);
  xAdrPanel_ = new QLabel(vexioBox);
  xAdrPanel_->setObjectName(QStringLiteral("XAdrPanel"));
  xAdrPanel_->setToolTip(QStringLiteral("Adr. VEXIO"));
  xAdrPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  xAdrPanel_->setAlignment(Qt::AlignCenter);
  xAdrPanel_->setGeometry(46, 18, 40, 22);
  xAdrSpin_ = SpinButton(
      "XAdrSpin", [this] { XAdrSpinUpClick(); }, [this] { XAdrSpinDownClick(); });
  xAdrSpin_->setParent(vexioBox);
  xAdrSpin_->setGeometry(92, 16, 18, 26);
  xAdrSpin_->setToolTip(QStringLiteral("Adr. VEXIO"));
}

void TOptionDlg::AddAutoplayAndTolerance() {
  autoCheck_ = new QCheckBox(QStringLiteral(" Autoplay"), this);
  autoCheck_->setObjectName(QStringLiteral("AutoCheck"));
  autoCheck_->setGeometry(16, 110, 130, 22);

  auto* tol = new QGroupBox(QStringLiteral("TC tolerance"), this);
  tol->setObjectName(QStringLiteral("TcToleranz"));
  tol->setGeometry(8, 160, 140, 50);
  lbltct_ = new QLabel(tol);
  lbltct_->setObjectName(QStringLiteral("Lbltct"));
  lbltct_->setGeometry(12, 20, 60, 22);
  QWidget* spin1 = SpinButton(
      "SpinButton1", [this] { SpinButton1UpClick(); }, [this] { SpinButton1DownClick(); });
  spin1->setParent(tol);
  spin1->setGeometry(80, 16, 18, 26);
}

void TOptionDlg::AddTimeFormatGroup() {
  QWidget* secBox = nullptr;
  sec_ = RadioGroup("SecBox", "Time Format", {"mm:ss.xx", "sssss.xx"}, &secBox);
  secBox->setGeometry(160, 160, 147, 70);
}

void TOptionDlg::AddClockSourceChoice() {
  auto* title = new QLabel(QStringLiteral("Clk source at start = "), this);
  title->setObjectName(QStringLiteral("OptClkTitle"));
  title->setGeometry(8, 240, 160, 22);
  optClkSrc_ = new QLabel(this);
  optClkSrc_->setObjectName(QStringLiteral("OptClkSrc"));
  optClkSrc_->setGeometry(170, 240, 100, 22);
  auto* pick = new QToolButton(this);
  pick->setObjectName(QStringLiteral("SpeedButton1"));
  pick->setText(QStringLiteral("..."));
  pick->setGeometry(276, 240, 22, 22);
  connect(pick, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  popupPreClkSrc_ = new QMenu(this);
  popupPreClkSrc_->setObjectName(QStringLiteral("PopupPreClkSrc"));
  for (int i = 0; i < ClockSourceCount; ++i) {
    QAction* a = popupPreClkSrc_->addAction(Latin(ClockSourceName(i)));
    a->setObjectName(QStringLiteral("TCext%1").arg(i + 2));
    connect(a, &QAction::triggered, this, [this, i] { TCext2Click(i); });
  }
}

void TOptionDlg::AddButtons() {
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setGeometry(8, 296, 90, 30);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  cancel->setGeometry(112, 296, 90, 30);
  connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  auto* save = new QPushButton(QStringLiteral("Save"), this);
  save->setObjectName(QStringLiteral("BtnOptSave"));
  save->setGeometry(216, 296, 90, 30);
  connect(save, &QPushButton::clicked, this, [this] { done(SaveResult); });
}

void TOptionDlg::ApplyCaptions(UiLanguage lang) {
  for (const ControlText& c : Captions) {
    const QString text = Latin(Pick(lang, c.text));
    const QString name = QString::fromLatin1(c.control);
    if (name == objectName()) {
      setWindowTitle(text);
    } else if (auto* g = findChild<QGroupBox*>(name)) {
      g->setTitle(text);
    } else if (auto* b = findChild<QAbstractButton*>(name)) {
      b->setText(text);
    } else if (auto* l = findChild<QLabel*>(name)) {
      l->setText(text);
    }
  }
}

void TOptionDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Placed once it is shown, when the window frame around it is known.
  CentreOnScreen();
}

void TOptionDlg::CentreOnScreen() {
  QScreen* on = parentWidget() ? parentWidget()->screen() : screen();
  if (on == nullptr) return;
  const QRect area = on->availableGeometry();
  const QSize size = frameGeometry().size();
  move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

QButtonGroup* TOptionDlg::RadioGroup(const char* name, const char* title, std::initializer_list<const char*> items,
                                     QWidget** box) {
  auto* g = new QGroupBox(QString::fromLatin1(title), this);
  g->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(g);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(0);
  auto* group = new QButtonGroup(g);
  int id = 0;
  for (const char* item : items) {
    auto* r = new QRadioButton(Latin(item), g);
    r->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(id));
    group->addButton(r, id++);
    layout->addWidget(r);
  }
  *box = g;
  return group;
}

QWidget* TOptionDlg::SpinButton(const char* name, std::function<void()> up, std::function<void()> down) {
  auto* w = new QWidget(this);
  w->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* u = new QToolButton(w);
  u->setObjectName(QString::fromLatin1(name) + QStringLiteral("Up"));
  u->setArrowType(Qt::UpArrow);
  auto* d = new QToolButton(w);
  d->setObjectName(QString::fromLatin1(name) + QStringLiteral("Down"));
  d->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {u, d}) {
    b->setFixedSize(18, 13);
    layout->addWidget(b);
  }
  connect(u, &QToolButton::clicked, this, std::move(up));
  connect(d, &QToolButton::clicked, this, std::move(down));
  return w;
}

void TOptionDlg::FormShow(const Settings& settings, int openComPort, bool cadenzAvailable) {
  popupPreClkSrc_->actions().at(3)->setEnabled(cadenzAvailable);
  const OptionValues v = OptionsFromSettings(settings, openComPort);
  tcin_->button(v.TimecodeInput)->setChecked(true);
  sec_->button(v.SecBox)->setChecked(true);
  com_->button(v.ComBox)->setChecked(true);
  ComBoxClick();
  clockSource_ = v.ClockSource;
  optClkSrc_->setText(Latin(ClockSourceName(clockSource_)));
  tolerance_ = v.Tolerance;
  ShowTolerance();
  autoCheck_->setChecked(v.Autoplay);
  addressIndex_ = v.AddressIndex;
  xAdrPanel_->setText(QString::number(addressIndex_));
}

OptionValues TOptionDlg::Values() const {
  OptionValues v;
  v.TimecodeInput = std::max(0, tcin_->checkedId());
  v.SecBox = std::max(0, sec_->checkedId());
  v.ComBox = std::max(0, com_->checkedId());
  v.Autoplay = autoCheck_->isChecked();
  v.Tolerance = tolerance_;
  v.ClockSource = clockSource_;
  v.AddressIndex = addressIndex_;
  return v;
}

void TOptionDlg::ShowTolerance() { lbltct_->setText(QString::fromStdString(ToleranceText(tolerance_))); }

void TOptionDlg::SpinButton1DownClick() {
  tolerance_ = SpinDown(tolerance_);
  ShowTolerance();
}
void TOptionDlg::SpinButton1UpClick() {
  tolerance_ = SpinUp(tolerance_, MaxTcTolerance);
  ShowTolerance();
}
void TOptionDlg::XAdrSpinDownClick() {
  addressIndex_ = SpinDown(addressIndex_);
  xAdrPanel_->setText(QString::number(addressIndex_));
}
void TOptionDlg::XAdrSpinUpClick() {
  addressIndex_ = SpinUp(addressIndex_, MaxVexioAddressIndex);
  xAdrPanel_->setText(QString::number(addressIndex_));
}
void TOptionDlg::ComBoxClick() { xAdrSpin_->setEnabled(com_->checkedId() == 2); }

void TOptionDlg::SpeedButton1Click() {
  popupPreClkSrc_->popup(optClkSrc_->mapToGlobal(QPoint(0, optClkSrc_->height())));
}

void TOptionDlg::TCext2Click(int source) {
  clockSource_ = source & 3;
  optClkSrc_->setText(Latin(ClockSourceName(clockSource_)));
}

}  // namespace lumora
