/*
 * Builds the options dialog at fixed pixel positions, fills it from the settings and reads the
 * choices back. The constructor creates the controls group by group and then puts in the captions
 * of the language by object name. FormShow and FormShowTimecode load the values; Values and
 * TimecodeValues return them. Tolerance, clock source and address index live in members that
 * labels merely display, whereas the other choices are read from their widgets. OK and Save close
 * the dialog through Finish, which holds it open while a timecode field is wrong.
 */
#include "shell/option_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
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
    {"TimecodeBox", {"Timecode (lumora.ini)", "Timecode (lumora.ini)", "Tijdcode (lumora.ini)"}},
    {"LblLtcInput", {"TC ext von", "TC ext from", "TC ext van"}},
    {"LblLtcDevice", {"LTC-Eingang", "LTC input", "LTC-ingang"}},
    {"LblLtcOffset", {"Versatz", "Offset", "Verschuiving"}},
    {"LblLtcOut", {"LTC-Ausgang", "LTC out", "LTC-uitgang"}},
    {"LblLtcFps", {"fps", "fps", "fps"}},
    {"LblLtcOutFps", {"fps", "fps", "fps"}},
};

// The items of the input choice, in the order of TimecodeSource.
constexpr LanguageText InputItems[] = {
    {"Steuergerät", "Controller", "Besturing"},
    {"LTC", "LTC", "LTC"},
};
// These texts are values as well as captions: FormShowTimecode selects an item by its text and
// TimecodeValues parses that text, so the spelling must suit both LtcRateName and ParseLtcFps.
constexpr const char* InputFpsItems[] = {"auto", "24", "25", "29.97df", "30"};
// No "auto" here, since the output setting holds a plain rate.
constexpr const char* OutFpsItems[] = {"24", "25", "29.97df", "30"};

// Decodes UTF-8, which the umlauts in the tables above need.
QString Latin(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// ApplyCaptions comes last because it looks the controls up by name and passes over those not yet
// created.
TOptionDlg::TOptionDlg(UiLanguage lang, QWidget* parent) : QDialog(parent), language_(lang) {
  SetUpWindow();
  AddTimecodeAndPortGroups();
  AddVexioGroup();
  AddAutoplayAndTolerance();
  AddTimeFormatGroup();
  AddClockSourceChoice();
  AddTimecodeGroup();
  AddButtons();
  ApplyCaptions(lang);
}

void TOptionDlg::SetUpWindow() {
  setObjectName(QStringLiteral("OptionDlg"));
  setWindowTitle(QStringLiteral("Options"));
  setFixedSize(315, 510);
  QFont f(QStringLiteral("Liberation Sans"));
  // A size in pixels keeps the text in proportion to the fixed pixel geometry of the controls.
  f.setPixelSize(13);
  f.setBold(true);
  setFont(f);
}

void TOptionDlg::AddTimecodeAndPortGroups() {
  QWidget* tcinBox = nullptr;
  // The ids follow the list from 0: Auto is 0, Digital 1, Analog 2. FormShow and Values exchange
  // these numbers with the settings code, so the order must stay.
  tcin_ = RadioGroup("TcinBox", "TimeCode in", {"Auto", "Digital", "Analog"}, &tcinBox);
  tcinBox->setGeometry(8, 8, 140, 90);

  QWidget* comBox = nullptr;
  com_ = RadioGroup("ComBox", "Port Select", {"COM1", "COM2", "VEXIO"}, &comBox);
  comBox->setGeometry(160, 8, 147, 90);
  comBox->setToolTip(QStringLiteral("Diese Einstellungen erst nach Neustart wirksam"));
  // idClicked comes from a user's click and not from setChecked, which is why FormShow calls
  // ComBoxClick itself.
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
  // Changing the parent moves the widget to the new parent's origin, so the geometry, now relative
  // to the box, is set afterwards.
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
  // Stays empty until FormShow calls ShowTolerance.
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
  // The position in the menu is the clock source's number: TCext2Click receives it and FormShow
  // finds the cadenz entry by it. The object names run two ahead, so source 0 is TCext2.
  for (int i = 0; i < ClockSourceCount; ++i) {
    QAction* a = popupPreClkSrc_->addAction(Latin(ClockSourceName(i)));
    a->setObjectName(QStringLiteral("TCext%1").arg(i + 2));
    connect(a, &QAction::triggered, this, [this, i] { TCext2Click(i); });
  }
}

void TOptionDlg::AddTimecodeGroup() {
  auto* box = new QGroupBox(QStringLiteral("Timecode (lumora.ini)"), this);
  box->setObjectName(QStringLiteral("TimecodeBox"));
  box->setGeometry(8, 272, 299, 186);
  timecodeBox_ = box;
  // A label starts with its control name as text, and ApplyCaptions replaces it. A new label
  // therefore needs a row in Captions, or its control name is what the user reads.
  auto label = [box](const char* name, int x, int y, int w) {
    auto* l = new QLabel(QString::fromLatin1(name), box);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, 22);
  };
  auto edit = [box](const char* name, int x, int y, int w) {
    auto* e = new QLineEdit(box);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, w, 22);
    return e;
  };
  auto combo = [box](const char* name, int x, int y, int w) {
    auto* c = new QComboBox(box);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(x, y, w, 22);
    return c;
  };
  label("LblLtcInput", 8, 20, 90);
  ltcInput_ = combo("LtcInput", 100, 20, 120);
  // The texts are picked once, here, in the language given to the constructor. Index 1 must remain
  // LTC, because loading and reading compare the index and not the text.
  for (const LanguageText& item : InputItems) ltcInput_->addItem(Latin(Pick(language_, item)));
  label("LblLtcDevice", 8, 46, 90);
  ltcDevice_ = edit("LtcDevice", 100, 46, 190);
  label("LblLtcOffset", 8, 72, 90);
  ltcOffset_ = edit("LtcOffset", 100, 72, 96);
  label("LblLtcFps", 202, 72, 24);
  ltcFps_ = combo("LtcFps", 226, 72, 64);
  for (const char* item : InputFpsItems) ltcFps_->addItem(Latin(item));
  label("LblLtcOut", 8, 98, 90);
  ltcOut_ = edit("LtcOut", 100, 98, 96);
  label("LblLtcOutFps", 202, 98, 24);
  ltcOutFps_ = combo("LtcOutFps", 226, 98, 64);
  for (const char* item : OutFpsItems) ltcOutFps_->addItem(Latin(item));
  ltcLatency_ = new QLabel(box);
  ltcLatency_->setObjectName(QStringLiteral("LtcLatency"));
  ltcLatency_->setGeometry(8, 126, 282, 22);
  ltcProblem_ = new QLabel(box);
  ltcProblem_->setObjectName(QStringLiteral("LtcProblem"));
  ltcProblem_->setGeometry(8, 152, 282, 22);
  ltcProblem_->setStyleSheet(QStringLiteral("color: #b00000"));
}

void TOptionDlg::AddButtons() {
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setGeometry(8, 468, 90, 30);
  // Enter acts as OK and so passes through the same check.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { Finish(QDialog::Accepted); });
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  cancel->setGeometry(112, 468, 90, 30);
  // Cancel goes round Finish, so a wrong timecode entry cannot keep the user in the dialog.
  connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  auto* save = new QPushButton(QStringLiteral("Save"), this);
  save->setObjectName(QStringLiteral("BtnOptSave"));
  save->setGeometry(216, 468, 90, 30);
  // The separate result code lets the caller tell Save from OK; the check before closing is the
  // same.
  connect(save, &QPushButton::clicked, this, [this] { Finish(SaveResult); });
}

// TimecodeValues serves here as the check: on nullopt it has already shown the message and set the
// focus, and the dialog stays open. A disabled group returns default settings, which count as a
// pass. The values themselves are dropped, so the caller has to fetch them again.
void TOptionDlg::Finish(int result) {
  if (TimecodeValues()) done(result);
}

void TOptionDlg::ApplyCaptions(UiLanguage lang) {
  for (const ControlText& c : Captions) {
    const QString text = Latin(Pick(lang, c.text));
    const QString name = QString::fromLatin1(c.control);
    // findChild searches descendants and not the dialog itself, so the window title needs its own
    // case.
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
  // The base class may position the dialog too, so it runs first and the centring has the last
  // word.
  QDialog::showEvent(event);
  // Placed once it is shown, when the window frame around it is known.
  CentreOnScreen();
}

void TOptionDlg::CentreOnScreen() {
  // The parent's screen is preferred, so the dialog appears on the monitor where the main window
  // is.
  QScreen* on = parentWidget() ? parentWidget()->screen() : screen();
  if (on == nullptr) return;
  const QRect area = on->availableGeometry();
  const QSize size = frameGeometry().size();
  // The area's origin is added because a second monitor need not start at 0: a frame 320 wide on
  // an area 1920 wide that starts at x = 1920 goes to 1920 + 800 = 2720.
  move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

// Numbers the buttons from 0 in list order; those ids are what checkedId and button work with
// later. The group box belongs to the dialog and the button group to the box. box must not be
// null.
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
    // The name ends in the id the button is about to get, such as TcinBox_1 for the second item,
    // which is how Captions reaches single radio buttons.
    r->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(id));
    group->addButton(r, id++);
    layout->addWidget(r);
  }
  *box = g;
  return group;
}

// Two arrow buttons stacked without gaps, 18 by 13 pixels each, hence the 18 by 26 geometry the
// callers set. It holds no value of its own: up and down change the dialog's members.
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

// Loads the choices into the controls. The ids in v must exist in their groups (0 to 2 for
// timecode input and port, 0 or 1 for the time format), because button returns null for an unknown
// id and the result is used unchecked.
void TOptionDlg::FormShow(const Settings& settings, int openComPort, bool cadenzAvailable) {
  // Entry 3 is the source that depends on cadenz. Disabling it only prevents picking it; if
  // v.ClockSource is 3, the label still shows it.
  popupPreClkSrc_->actions().at(3)->setEnabled(cadenzAvailable);
  const OptionValues v = OptionsFromSettings(settings, openComPort);
  tcin_->button(v.TimecodeInput)->setChecked(true);
  sec_->button(v.SecBox)->setChecked(true);
  com_->button(v.ComBox)->setChecked(true);
  // Brings the address arrows in line with the port just set, as no click has happened.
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
  // checkedId is -1 while nothing is checked; max turns that into 0, the first item.
  v.TimecodeInput = std::max(0, tcin_->checkedId());
  v.SecBox = std::max(0, sec_->checkedId());
  v.ComBox = std::max(0, com_->checkedId());
  v.Autoplay = autoCheck_->isChecked();
  v.Tolerance = tolerance_;
  v.ClockSource = clockSource_;
  v.AddressIndex = addressIndex_;
  return v;
}

// Without settings the group is disabled and displays the defaults. The latency is separate: it
// can be given or absent whatever the settings are.
void TOptionDlg::FormShowTimecode(const std::optional<TimecodeSettings>& settings,
                                  std::optional<std::int64_t> latency_us) {
  ltcProblem_->clear();
  timecodeBox_->setEnabled(settings.has_value());
  const TimecodeSettings s = settings.value_or(TimecodeSettings{});
  ltcInput_->setCurrentIndex(s.Input == TimecodeSource::Ltc ? 1 : 0);
  ltcDevice_->setText(QString::fromStdString(s.LtcDevice));
  // On a list that cannot be edited, setCurrentText leaves the selection as it was when no item
  // matches, so the name must be one of InputFpsItems.
  ltcFps_->setCurrentText(Latin(s.LtcFps.Auto ? "auto" : LtcRateName(s.LtcFps.Rate)));
  // Takes the offset by its position, third in the list of setting texts; a change of order there
  // must be followed here.
  ltcOffset_->setText(QString::fromStdString(TimecodeSettingTexts(s)[2].second));
  ltcOut_->setText(QString::fromStdString(s.LtcOut));
  ltcOutFps_->setCurrentText(Latin(LtcRateName(s.LtcOutFps)));
  QString latency = Latin(PickText(language_, "Latenzkorrektur: ", "Latency correction: ", "Latentiecorrectie: "));
  // Tests whether a value is present, not whether it is zero: 0 shows as 0.0 ms, and 21333
  // microseconds as 21.3 ms.
  if (latency_us) {
    latency += QString::number(static_cast<double>(*latency_us) / 1000.0, 'f', 1) + QStringLiteral(" ms");
  } else {
    latency += Latin(PickText(language_, "kein LTC-Eingang aktiv", "no LTC input running", "geen LTC-ingang actief"));
  }
  ltcLatency_->setText(latency);
}

// Reads the fields from top to bottom and stops at the first wrong one, leaving its message in
// ltcProblem_ and the focus in the field. The device texts are checked even when the controller is
// the chosen input.
std::optional<TimecodeSettings> TOptionDlg::TimecodeValues() {
  // A disabled group hands back nothing to apply, and holds nothing up.
  if (!timecodeBox_->isEnabled()) return TimecodeSettings{};
  TimecodeSettings s;
  const auto problem = [this](QLineEdit* field, const char* de, const char* en, const char* nl) {
    ltcProblem_->setText(Latin(PickText(language_, de, en, nl)));
    field->setFocus();
    return std::nullopt;
  };
  s.Input = ltcInput_->currentIndex() == 1 ? TimecodeSource::Ltc : TimecodeSource::Controller;
  s.LtcDevice = ltcDevice_->text().trimmed().toStdString();
  if (!ValidLtcDevice(s.LtcDevice, false)) {
    return problem(ltcDevice_, "LTC-Eingang: pulse[:QUELLE], alsa:GERÄT oder file:PFAD",
                   "LTC input: pulse[:SOURCE], alsa:DEVICE or file:PATH",
                   "LTC-ingang: pulse[:BRON], alsa:APPARAAT of file:PAD");
  }
  // The rate is read before the offset because ParseLtcOffset needs it.
  s.LtcFps = ParseLtcFps(ltcFps_->currentText().toStdString()).value_or(LtcFpsSetting{});
  const auto offset = ParseLtcOffset(ltcOffset_->text().trimmed().toStdString(), s.LtcFps);
  if (!offset) {
    return problem(ltcOffset_, "Versatz: HH:MM:SS:FF, Bilder unter der Bildrate",
                   "Offset: HH:MM:SS:FF, frames below the frame rate",
                   "Verschuiving: HH:MM:SS:FF, beelden onder de beeldsnelheid");
  }
  s.LtcOffset = *offset;
  s.LtcOut = ltcOut_->text().trimmed().toStdString();
  if (!ValidLtcDevice(s.LtcOut, true)) {
    return problem(ltcOut_, "LTC-Ausgang: pulse[:SENKE], alsa:GERÄT oder off",
                   "LTC out: pulse[:SINK], alsa:DEVICE or off", "LTC-uitgang: pulse[:SINK], alsa:APPARAAT of off");
  }
  // Of the parsed setting only the rate is kept; its Auto flag has no place in the output.
  s.LtcOutFps = ParseLtcFps(ltcOutFps_->currentText().toStdString()).value_or(LtcFpsSetting{}).Rate;
  // Removes the message that an earlier failed attempt may have left.
  ltcProblem_->clear();
  return s;
}

void TOptionDlg::ShowTolerance() { lbltct_->setText(QString::fromStdString(ToleranceText(tolerance_))); }

void TOptionDlg::SpinButton1DownClick() {
  tolerance_ = SpinDown(tolerance_);
  ShowTolerance();
}
void TOptionDlg::SpinButton1UpClick() {
  // The upper limit goes in with each step; the label is then rewritten from tolerance_, which is
  // what Values returns.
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
// Id 2 is VEXIO, the one port with an address to set. The other ports merely disable the arrows:
// addressIndex_ keeps its number and Values still returns it.
void TOptionDlg::ComBoxClick() { xAdrSpin_->setEnabled(com_->checkedId() == 2); }

void TOptionDlg::SpeedButton1Click() {
  // popup returns at once; the choice arrives later through the entry's triggered signal in
  // TCext2Click.
  popupPreClkSrc_->popup(optClkSrc_->mapToGlobal(QPoint(0, optClkSrc_->height())));
}

void TOptionDlg::TCext2Click(int source) {
  // The mask keeps the number within 0 to 3, so 3 stays 3 and 4 would become 0.
  clockSource_ = source & 3;
  optClkSrc_->setText(Latin(ClockSourceName(clockSource_)));
}

}  // namespace lumora
