/*
 * Builds the frameless main window out of plain Qt widgets and answers what the user does to it:
 * menus, keys, resizing, caption buttons, dropped files and closing. The constructor stacks
 * caption, menu row, speed buttons, mode and gauge area, grid and status line; the sixteen
 * projector gauges follow in a separate call. Decisions are left to others: help, the question
 * before closing and dropped shows go to owner_, while clicks on projectors and size changes leave
 * as signals. The object names given while building are the keys by which captions, hints, Entry()
 * and Button() find the controls later, so a renamed control loses its texts. state_ is shared
 * with the rest of the shell; its PlayMode shuts menus, drops and projector clicks, and its
 * Restore keeps the place from before maximizing.
 */
#include "shell/main_form.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>

#include "editor/cue_grid.h"
#include "shell/caption_bar.h"
#include "shell/menu_bar_keys.h"
#include "shell/resize_rule.h"
#include "shell/ui_texts.h"

namespace lumora {

// One caption of the menu row. It knows nothing of menus: a left press calls onClick, which
// BuildMenuPanel sets, and an empty onClick makes the press do nothing.
class MenuLabel : public QLabel {
 public:
  MenuLabel(const char* name, int width, QWidget* parent) : QLabel(parent) {
    setObjectName(QString::fromLatin1(name));
    setText(QString::fromUtf8(DesignedCaption(name)));
    setFixedSize(width, 20);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setCursor(Qt::PointingHandCursor);
  }
  std::function<void()> onClick;
  // The letter drawn underlined (its first place in the caption).
  void SetKeyLetter(QChar letter) {
    // The letter is kept apart from the caption, so either can change without the other;
    // paintEvent joins them anew each time.
    keyLetter_ = letter;
    update();
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onClick) onClick();
  }
  void paintEvent(QPaintEvent*) override {
    QString shown = text();
    // An ampersand that belongs to the caption is doubled first, since drawItemText would
    // otherwise take it as the mark for an underline.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const qsizetype at = shown.indexOf(keyLetter_, 0, Qt::CaseInsensitive);
    // Puts the mark before the first match, whatever its case: the caption "Datei" with the letter
    // T is drawn from "Da&tei". A null letter, or one the caption lacks, leaves the text without
    // an underline.
    if (!keyLetter_.isNull() && at >= 0) shown.insert(at, QLatin1Char('&'));
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), static_cast<int>(alignment()) | Qt::TextShowMnemonic, palette(),
                          isEnabled(), shown, foregroundRole());
  }

 private:
  QChar keyLetter_;
};

namespace {

// Serves both as the layout's margin and as the width of the resize grip: children stay out of
// this strip, so mouse events there reach the form and EdgesAt can read them.
constexpr int Frame = 5;  // the window's own frame, in the old desktop's style

QString Utf8(const char* s) { return QString::fromUtf8(s); }

// The show file a drag carries: its first URL, when that is a local .LMR.
QString DraggedShow(const QMimeData* data) {
  // An empty result means refusal to the drag handlers. Only the first URL counts, so a drag of
  // several files is judged, and later opened, by that one alone.
  if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return {};
  const QUrl url = data->urls().front();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  // The ending is compared without regard to case: "Gala.LMR" passes, "Gala.lmr.bak" does not.
  return path.endsWith(QStringLiteral(".lmr"), Qt::CaseInsensitive) ? path : QString();
}

// The size is set in pixels, not points, because the panels around the text have fixed pixel
// heights and would not grow with a font scaled by the screen's resolution.
QFont UiFont(const char* family, int pixels, bool bold) {
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

QLabel* StatusPanel(QWidget* parent, const char* name, int width) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setFixedSize(width, 19);
  // File names are shown here. As plain text, a name with angle brackets appears as it is instead
  // of being read as markup.
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

// The order of the build steps matters: later steps use widgets made by earlier ones, either
// through members or through a search by object name.
TMainForm::TMainForm(ShellState& state, MainFormOwner& owner, QWidget* parent)
    : QWidget(parent), state_(state), owner_(owner) {
  setObjectName(QStringLiteral("MainForm"));
  // Without the system's frame the form has to supply its own caption, border and resizing; see
  // CaptionBar, paintEvent and mousePressEvent.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Lumora 3.3"));
  setFont(UiFont("Liberation Sans", 13, true));
  setMinimumSize(320, 267);
  setMaximumSize(3628, 2000);
  // The form is still hidden, so Qt holds the resize event back until it is shown. That matters
  // because FormResize uses grid_, which is made further down.
  resize(623, 434);
  // Otherwise move events would come only while a button is held, and the resize cursors would not
  // appear when the mouse merely passes over the border.
  setMouseTracking(true);
  // Show files dropped from the file manager (see dropEvent).
  setAcceptDrops(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Frame, Frame, Frame, Frame);
  outer->setSpacing(0);

  caption_ = new CaptionBar(this);
  caption_->SetCaption(windowTitle());
  connect(caption_, &CaptionBar::buttonClicked, this, &TMainForm::KSTransForm1ButtonClick);
  outer->addWidget(caption_);
  outer->addWidget(BuildMenuPanel());
  outer->addWidget(BuildSpeedPanel());
  outer->addWidget(BuildUpperArea());
  grid_ = new CueGrid(this);
  // The stretch of 1 gives the grid all height the fixed rows leave over.
  outer->addWidget(grid_, 1);
  outer->addWidget(BuildStatusLine());
  // Finds the controls by name among the form's children, so it has to come after the panels are
  // built.
  ApplyHints(UiLanguage::German);

  // Set up here but not started; once running it fires five times a second.
  dispTimer_ = new QTimer(this);
  dispTimer_->setObjectName(QStringLiteral("DispTimer"));
  dispTimer_->setInterval(200);

  // The keys the window sees before the grid does.
  auto key = [this](QKeySequence seq, std::function<void()> fn) {
    // Window context makes the key work whichever child of the form has the focus, the grid
    // included.
    auto* s = new QShortcut(seq, this);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, std::move(fn));
  };
  key(QKeySequence(Qt::Key_F1), [this] {
    owner_.ShowHelp();
  });
  // F2 and F3 fire the menu entries themselves, so key and menu share whatever is connected to the
  // entry. F4 and F10 open menus and therefore do nothing in Play mode.
  key(QKeySequence(Qt::Key_F2), [this] { entries_.Speichernals1->trigger(); });
  key(QKeySequence(Qt::Key_F3), [this] { entries_.Laden->trigger(); });
  key(QKeySequence(Qt::Key_F4), [this] { MenuBlockClick(); });
  key(QKeySequence(Qt::Key_F10), [this] { MenuDateiClick(); });
  // Goes through closeEvent like the caption's button, so the owner is asked here too.
  key(QKeySequence(Qt::ALT | Qt::Key_X), [this] { close(); });
}

// Makes the five labels, then their menus, then the keyboard handling that ties both together. The
// menus are children of the form, not of the panel.
QWidget* TMainForm::BuildMenuPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("MenuPanel"));
  panel->setFixedHeight(20);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  menuDatei_ = new MenuLabel("MenuDatei", 50, panel);
  menuEdit_ = new MenuLabel("MenuBearbeiten", 80, panel);
  menuBlock_ = new MenuLabel("MenuBlock", 145, panel);
  menuTool_ = new MenuLabel("MenuTool", 52, panel);
  menuHilfe_ = new MenuLabel("MenuHilfe", 46, panel);
  for (MenuLabel* l : {menuDatei_, menuEdit_, menuBlock_, menuTool_, menuHilfe_}) {
    // The translated captions are longer than the designed widths.
    l->setMinimumWidth(l->width());
    // MenuLabel fixed its width; lifting the maximum alone keeps the designed width as the lower
    // limit. MenuBlock thus never gets narrower than 145 pixels but can widen for a longer
    // caption.
    l->setMaximumWidth(QWIDGETSIZE_MAX);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(l);
  }
  row->addStretch(1);
  menuDatei_->onClick = [this] { MenuDateiClick(); };
  menuEdit_->onClick = [this] { MenuEditClick(); };
  menuBlock_->onClick = [this] { MenuBlockClick(); };
  menuTool_->onClick = [this] { MenuToolClick(); };
  menuHilfe_->onClick = [this] {
    owner_.ShowHelp();
  };

  popupDatei_ = new QMenu(this);
  popupDatei_->setObjectName(QStringLiteral("PopupDatei"));
  // The flag is the entry's state when the form is built: those added with false start out grey.
  entries_.Laden = AddEntry(popupDatei_, "Laden", true);
  entries_.NeueDatei2 = AddEntry(popupDatei_, "NeueDatei2", true);
  entries_.NewStandardProjekt1 = AddEntry(popupDatei_, "NewStandardProjekt1", false);
  entries_.Speichern1 = AddEntry(popupDatei_, "Speichern1", true);
  entries_.Speichernals1 = AddEntry(popupDatei_, "Speichernals1", true);
  entries_.Drucken = AddEntry(popupDatei_, "Drucken", false);
  entries_.WAVEDateiwhlen2 = AddEntry(popupDatei_, "WAVEDateiwhlen2", false);
  popupDatei_->addSeparator();
  entries_.Einstellungen1 = AddEntry(popupDatei_, "Einstellungen1", false);
  entries_.FormatiereTC1 = AddEntry(popupDatei_, "FormatiereTC1", false);
  entries_.Memoryfuncs = AddEntry(popupDatei_, "Memoryfuncs", false);
  entries_.BackupDateiladen1 = AddEntry(popupDatei_, "BackupDateiladen1", true);
  popupDatei_->addSeparator();
  // Empty, hidden places for recently used shows, named RecentShow1 upwards. While all are hidden,
  // the separators before and after them are drawn as one, as QMenu collapses neighbouring
  // separators.
  for (std::size_t i = 0; i < entries_.RecentShow.size(); ++i) {
    QAction* a = popupDatei_->addAction(QString());
    a->setObjectName(QStringLiteral("RecentShow%1").arg(i + 1));
    a->setVisible(false);
    entries_.RecentShow[i] = a;
  }
  popupDatei_->addSeparator();
  entries_.Exit1 = AddEntry(popupDatei_, "Exit1", true);

  popupEdit_ = new QMenu(this);
  popupEdit_->setObjectName(QStringLiteral("PopupBearbeiten"));
  // The entries of this menu are not kept in entries_; they are reached by name through Entry().
  AddEntry(popupEdit_, "Rueckgaengig1", false);
  AddEntry(popupEdit_, "Wiederholen1", false);
  popupEdit_->addSeparator();
  AddEntry(popupEdit_, "Ausschneiden1", true);
  AddEntry(popupEdit_, "Kopieren1", true);
  AddEntry(popupEdit_, "Einsetzen1", true);

  popupBlock_ = new QMenu(this);
  popupBlock_->setObjectName(QStringLiteral("PopupBlock"));
  BlockMenuEntries& block = entries_.Block;
  block.MarkiereBlock1 = AddEntry(popupBlock_, "MarkiereBlock1", false);
  block.EntferneMarkierungen2 = AddEntry(popupBlock_, "EntferneMarkierungen2", false);
  block.Abrufvorbereiten1 = AddEntry(popupBlock_, "Abrufvorbereiten1", false);
  block.LadeBlock1 = AddEntry(popupBlock_, "LadeBlock1", false);
  block.LBStart = AddEntry(popupBlock_, "LBStart", false);
  entries_.SichereBlock1 = AddEntry(popupBlock_, "SichereBlock1", true);
  block.LscheBlock1 = AddEntry(popupBlock_, "LscheBlock1", false);
  block.VerschiebeBlock1 = AddEntry(popupBlock_, "VerschiebeBlock1", false);
  block.KopiereBlock2 = AddEntry(popupBlock_, "KopiereBlock2", false);
  block.Blockverl1 = AddEntry(popupBlock_, "Blockverl1", false);
  block.dtomitEndzeitang1 = AddEntry(popupBlock_, "dtomitEndzeitang1", false);

  popupTools_ = new QMenu(this);
  popupTools_->setObjectName(QStringLiteral("PopupTools"));
  entries_.EntryPreview = AddEntry(popupTools_, "EntryPreview", false);
  entries_.EntryProjection = AddEntry(popupTools_, "EntryProjection", false);
  entries_.EntryToggler = AddEntry(popupTools_, "EntryToggler", true);
  entries_.EntryPrisma = AddEntry(popupTools_, "EntryPrisma", true);

  // A click on the help label opens the manual at once; walking along the
  // bar with the keys reaches this menu in its place.
  popupHilfe_ = new QMenu(this);
  popupHilfe_->setObjectName(QStringLiteral("PopupHilfe"));
  entries_.HilfeInhalt1 = AddEntry(popupHilfe_, "HilfeInhalt1", true);
  entries_.HilfeInfo1 = AddEntry(popupHilfe_, "HilfeInfo1", true);
  connect(entries_.HilfeInhalt1, &QAction::triggered, this, [this] { owner_.ShowHelp(); });

  // Comes last because it is handed the finished labels and menus. The flag is true for MenuHilfe
  // alone, the one label whose click does not open its menu.
  menuKeys_ = new MenuBarKeyboard(this,
                                  {{"MenuDatei", menuDatei_, popupDatei_, false},
                                   {"MenuBearbeiten", menuEdit_, popupEdit_, false},
                                   {"MenuBlock", menuBlock_, popupBlock_, false},
                                   {"MenuTool", menuTool_, popupTools_, false},
                                   {"MenuHilfe", menuHilfe_, popupHilfe_, true}},
                                  state_.PlayMode);
  return panel;
}

// The one name serves twice: it picks the designed caption and becomes the object name under which
// ApplyLanguageTexts later replaces that caption.
QAction* TMainForm::AddEntry(QMenu* menu, const char* name, bool enabled) {
  QAction* a = menu->addAction(Utf8(DesignedCaption(name)));
  a->setObjectName(QString::fromLatin1(name));
  a->setEnabled(enabled);
  return a;
}

// x is relative to parent. A negative icon stands for "no icon" and selects text instead, so text
// may be null only when an icon is given.
QToolButton* TMainForm::AddSpeedButton(QWidget* parent, const char* name, int x, int icon, const char* text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, 2, 25, 25);
  // A click leaves the keyboard focus where it was, so typing in the grid can go on afterwards.
  b->setFocusPolicy(Qt::NoFocus);
  if (icon >= 0) {
    b->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)));
  } else {
    b->setText(Utf8(text));
  }
  return b;
}

// Buttons are placed by hand, 25 pixels wide, with 6 pixels between groups: BtnSave ends at 29 +
// 25 = 54 and the next group starts at 60. A button added in the middle means moving all those to
// its right.
QWidget* TMainForm::BuildSpeedPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("SpeedPanel"));
  panel->setFixedHeight(29);
  MainFormButtons& b = buttons_;
  b.OpenBtn = AddSpeedButton(panel, "OpenBtn", 4, QStyle::SP_DialogOpenButton, nullptr);
  b.BtnSave = AddSpeedButton(panel, "BtnSave", 29, QStyle::SP_DialogSaveButton, nullptr);
  b.BtnWaveSelect = AddSpeedButton(panel, "BtnWaveSelect", 60, QStyle::SP_MediaVolume, nullptr);
  b.BtnWaveSelect->setEnabled(false);
  b.BtnOption = AddSpeedButton(panel, "BtnOption", 85, -1, "E");
  b.BtnOption->setEnabled(false);
  b.BtnDruck = AddSpeedButton(panel, "BtnDruck", 116, QStyle::SP_FileIcon, nullptr);
  b.BtnDruck->setEnabled(false);
  b.BtnInfo = AddSpeedButton(panel, "BtnInfo", 141, QStyle::SP_MessageBoxInformation, nullptr);
  // These four sit in a widget of their own, so one hide or show switches them together; their x
  // values count from its left edge. As nothing here is in a layout, ExitBtn stays at 282 (172 +
  // 104 + 6) even while the panel is hidden.
  auto* cadenz = new QWidget(panel);
  cadenz->setObjectName(QStringLiteral("cadenzPanel"));
  cadenz->setGeometry(172, 0, 104, 29);
  b.cadenzPanel = cadenz;
  b.BtnTimeToLoc = AddSpeedButton(cadenz, "BtnTimeToLoc", 2, QStyle::SP_ArrowDown, nullptr);
  b.BtnPrepare = AddSpeedButton(cadenz, "BtnPrepare", 27, -1, "P");
  b.BtnWnd = AddSpeedButton(cadenz, "BtnWnd", 52, QStyle::SP_TitleBarNormalButton, nullptr);
  b.BtnInsert = AddSpeedButton(cadenz, "BtnInsert", 77, -1, "Z");
  cadenz->hide();  // shown only while cadenz AV is connected
  b.ExitBtn = AddSpeedButton(panel, "ExitBtn", 282, QStyle::SP_DialogCloseButton, nullptr);
  return panel;
}

QWidget* TMainForm::BuildUpperArea() {
  auto* area = new QWidget(this);
  area->setObjectName(QStringLiteral("UpperArea"));
  area->setFixedHeight(95);
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* panel1 = new QFrame(area);
  panel1->setObjectName(QStringLiteral("Panel1"));
  panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel1->setFixedWidth(209);
  // Makes one button of the top row in Panel1; x and w are its place and width in pixels.
  auto mode = [&](const char* name, int x, int w, bool checkable) {
    auto* b = new QToolButton(panel1);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(Utf8(DesignedCaption(name)));
    b->setGeometry(x, 4, w, 22);
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  QToolButton* edit = mode("BtnEdit", 4, 48, true);
  QToolButton* play = mode("BtnPlay", 54, 48, true);
  buttons_.BtnEdit = edit;
  buttons_.BtnPlay = play;
  buttons_.BtnSync = mode("BtnSync", 104, 48, true);
  // Edit and Play exclude each other, and one of them is always down. BtnSync is left out of the
  // group on purpose, so it can be down together with either.
  auto* group = new QButtonGroup(panel1);
  group->setExclusive(true);
  group->addButton(edit);
  group->addButton(play);
  edit->setChecked(true);
  auto* reset = new QToolButton(panel1);
  reset->setObjectName(QStringLiteral("BtnResetClk"));
  reset->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  reset->setGeometry(160, 4, 44, 22);
  reset->setFocusPolicy(Qt::NoFocus);
  reset->setEnabled(false);
  buttons_.BtnResetClk = reset;

  clkPanel_ = new QLabel(QStringLiteral(" 0:00.00"), panel1);
  clkPanel_->setObjectName(QStringLiteral("ClkPanel"));
  clkPanel_->setFont(UiFont("Arial", 19, true));
  clkPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  clkPanel_->setAlignment(Qt::AlignCenter);
  clkPanel_->setGeometry(4, 30, 200, 34);
  auto* source = new QLabel(Utf8(DesignedCaption("Source")), panel1);
  source->setObjectName(QStringLiteral("Source"));
  source->setGeometry(4, 69, 84, 20);
  panelClksrc_ = new QLabel(panel1);
  panelClksrc_->setObjectName(QStringLiteral("PanelClksrc"));
  panelClksrc_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panelClksrc_->setGeometry(90, 68, 86, 21);
  panelClksrc_->setAlignment(Qt::AlignCenter);
  auto* chg = new QToolButton(panel1);
  chg->setObjectName(QStringLiteral("BtnClkChg"));
  chg->setArrowType(Qt::DownArrow);
  chg->setGeometry(179, 68, 25, 21);
  chg->setFocusPolicy(Qt::NoFocus);
  chg->setEnabled(false);
  buttons_.BtnClkChg = chg;
  row->addWidget(panel1);

  // Stays empty until CreateProjectorControls fills it. It takes the width that Panel1, fixed at
  // 209, leaves over.
  panelGauge_ = new QFrame(area);
  panelGauge_->setObjectName(QStringLiteral("PanelGauge"));
  // The member has a more general type than the object; the cast is valid because the object was
  // made as a QFrame just above, and has to go if that changes.
  static_cast<QFrame*>(panelGauge_)->setFrameStyle(QFrame::Panel | QFrame::Raised);
  row->addWidget(panelGauge_, 1);
  return area;
}

QWidget* TMainForm::BuildStatusLine() {
  auto* line = new QWidget(this);
  line->setObjectName(QStringLiteral("StatusLine"));
  line->setFixedHeight(19);
  line->setFont(UiFont("Liberation Sans", 13, false));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  messageBar_ = StatusPanel(line, "MessageBar", 248);
  fileNameBar_ = StatusPanel(line, "FileNameBar", 129);
  waveNameBar_ = StatusPanel(line, "WaveNameBar", 131);
  cueanzBar_ = StatusPanel(line, "CueanzBar", 49);
  uhrPanel_ = StatusPanel(line, "UhrPanel", 60);
  for (QLabel* l : {messageBar_, fileNameBar_, waveNameBar_, cueanzBar_, uhrPanel_}) row->addWidget(l);
  // Takes up the spare width, so the panels stay together on the left in a wide window.
  row->addStretch(1);
  return line;
}

// Null when no entry bears the name. The search goes down through the menus, as they are children
// of the form.
QAction* TMainForm::Entry(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

QToolButton* TMainForm::Button(const char* name) const { return findChild<QToolButton*>(QString::fromLatin1(name)); }

QLabel* TMainForm::MenuDatei() const { return menuDatei_; }
QLabel* TMainForm::MenuEdit() const { return menuEdit_; }
QLabel* TMainForm::MenuBlock() const { return menuBlock_; }
QLabel* TMainForm::MenuTool() const { return menuTool_; }
QLabel* TMainForm::MenuHilfe() const { return menuHilfe_; }

// This and the two getters below give null until CreateProjectorControls has run; i counts from 0
// to 15.
QWidget* TMainForm::ProjectorGauge(int i) const { return gauges_.at(i); }
QLabel* TMainForm::ProjectorLabel(int i) const { return projectorLabels_.at(i); }
QLabel* TMainForm::TrayLabel(int i) const { return trayLabels_.at(i); }

void TMainForm::CreateProjectorControls() {
  // A second call changes nothing, so the sets are never made twice.
  if (gauges_[0] != nullptr) return;
  for (int i = 0; i < 16; ++i) {
    auto* g = new QProgressBar(panelGauge_);
    g->setObjectName(QStringLiteral("ProjectorGauge%1").arg(i));
    g->setOrientation(Qt::Vertical);
    g->setTextVisible(false);
    g->setRange(0, 19);
    g->setValue(0);
    // Start positions for a step of 25 pixels, which puts the last gauge at 10 + 25 * 15 = 385.
    // FormResize replaces them with the step that suits the window's width the next time it runs.
    g->setGeometry(10 + 25 * i, 1, 10, 60);
    g->setStyleSheet(
        QStringLiteral("QProgressBar{border:none;background:palette(button);}"
                       "QProgressBar::chunk{background:yellow;}"));
    // Projectors 0 to 15 are shown as A to P.
    auto* letter = new QLabel(QString(QChar('A' + i)), panelGauge_);
    letter->setObjectName(QStringLiteral("ProjectorLabel%1").arg(i));
    letter->setGeometry(10 + 25 * i, 62, 20, 15);
    // eventFilter reads this number to learn which projector was clicked; letter and tray number
    // carry the same one, so both act alike.
    letter->setProperty("tag", i);
    auto* tray = new QLabel(QStringLiteral("00"), panelGauge_);
    tray->setObjectName(QStringLiteral("TrayLabel%1").arg(i));
    tray->setGeometry(8 + 25 * i, 78, 20, 15);
    tray->setProperty("tag", i);
    for (QLabel* l : {letter, tray}) {
      l->installEventFilter(this);
      l->setCursor(Qt::PointingHandCursor);
    }
    gauges_[i] = g;
    projectorLabels_[i] = letter;
    trayLabels_[i] = tray;
    // Widgets added to a parent that is already visible stay hidden until they are shown
    // explicitly.
    g->show();
    letter->show();
    tray->show();
  }
}

// Sets the designed widths regardless of the window's size; they last until the next FormResize.
void TMainForm::SetBaseColumnWidths() { grid_->SetColumnWidths(BaseColumnWidths.data(), GridColumns); }

// The hints of the speed buttons, the mode area and the status line, from
// the one table; German is the designer's language, shown until the
// language texts are applied at start.
void TMainForm::ApplyHints(UiLanguage lang) {
  for (const ControlText& h : MainFormHints()) {
    // Names without a matching widget are passed over.
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(h.control))) w->setToolTip(Utf8(Pick(lang, h.text)));
  }
}

void TMainForm::ApplyLanguageTexts(UiLanguage lang) {
  // The table does not say what kind of control a name belongs to, so each name is tried as entry,
  // label and button; a search that finds nothing is simply skipped.
  for (const ControlText& c : MainFormCaptions()) {
    QString name = QString::fromLatin1(c.control);
    QString text = Utf8(Pick(lang, c.text));
    if (QAction* a = findChild<QAction*>(name)) a->setText(text);
    if (auto* l = findChild<QLabel*>(name)) l->setText(text);
    if (auto* b = findChild<QAbstractButton*>(name)) {
      // Buttons with an icon keep it as their only face; just those made with text, such as the
      // mode buttons, are translated.
      if (b->icon().isNull()) b->setText(text);
    }
  }
  for (const MenuKey& k : MenuBarKeys()) {
    for (MenuLabel* l : {menuDatei_, menuEdit_, menuBlock_, menuTool_, menuHilfe_}) {
      // Only the first byte of the letter is used, as Latin-1, so a key letter must fit in one
      // such byte. An empty one gives a null letter and no underline.
      if (l->objectName() == QLatin1String(k.control)) l->SetKeyLetter(QLatin1Char(Pick(lang, k.letter)[0]));
    }
  }
  menuKeys_->SetLanguage(lang);
  ApplyHints(lang);
}

void TMainForm::SetModeButtonsEnabled(bool enabled) {
  for (QToolButton* b : {buttons_.BtnSync, buttons_.BtnPlay, buttons_.BtnEdit}) b->setEnabled(enabled);
}

void TMainForm::ShowFileName(const std::string& path) {
  fileNameBar_->setText(QStringLiteral(" ") + QFileInfo(QString::fromStdString(path)).fileName());
}

void TMainForm::ShowCueCount(int count) {
  char text[16];
  // The precision pads with zeros: 7 becomes "[0007]", while 12345 is shown whole as "[12345]".
  // The longest int, with sign and brackets, needs 14 bytes with the terminator, so 16 are enough.
  std::snprintf(text, sizeof text, "[%4.4d]", count);
  cueanzBar_->setText(QString::fromLatin1(text));
}

// Fits columns and gauges to the current width. Runs at every resize event, also before the gauges
// exist.
void TMainForm::FormResize() {
  ResizeLayout layout = ComputeResizeLayout(width());
  grid_->SetColumnWidths(layout.columnWidths.data(), GridColumns);
  // The null check ends the loop at once when CreateProjectorControls has not run yet. Only x
  // changes; each control keeps its own y.
  for (int i = 0; i < 16 && gauges_[i] != nullptr; ++i) {
    gauges_[i]->move(GaugeLeft(layout.gaugeStep, i), gauges_[i]->y());
    projectorLabels_[i]->move(GaugeLeft(layout.gaugeStep, i), projectorLabels_[i]->y());
    trayLabels_[i]->move(TrayLabelLeft(layout.gaugeStep, i), trayLabels_[i]->y());
  }
  // The rule's first step, hiding the grid's two slide bars, belongs to the
  // mouse editing, whose bars listen for this.
  emit resized();
}

void TMainForm::KSTransForm1ButtonClick(CaptionButton button) {
  switch (button) {
    case CaptionButton::Minimize: showMinimized(); break;
    case CaptionButton::Restore:
      // Left, top and height return as they were, but the width is always the base width, not the
      // one the window had before maximizing.
      setGeometry(state_.Restore.Left, state_.Restore.Top, BaseWindowWidth, state_.Restore.Height);
      break;
    case CaptionButton::Maximize: {
      QRect display = screen() ? screen()->geometry() : QRect(0, 0, width(), height());
      // Remembers the place only when the window does not fill the screen yet. A 623 by 434 window
      // at 100, 80 is kept as 100, 80, 434; a second Maximize finds the screen's size and leaves
      // that alone, where storing again would lose the way back.
      if (height() != display.height() || width() != display.width()) {
        state_.Restore = {x(), y(), height()};
      }
      setGeometry(0, 0, display.width(), display.height());
      break;
    }
    case CaptionButton::Close: close(); break;
  }
}

// Opens the menu under the label's lower left corner. Mouse clicks and the keys F4 and F10 all
// come through here, so this one test keeps them out in Play mode. popup() returns at once,
// without waiting for a choice.
void TMainForm::OpenMenuAt(QWidget* label, QMenu* menu) {
  if (state_.PlayMode) return;
  menu->popup(label->mapToGlobal(QPoint(0, label->height())));
}

void TMainForm::MenuDateiClick() { OpenMenuAt(menuDatei_, popupDatei_); }
void TMainForm::MenuEditClick() { OpenMenuAt(menuEdit_, popupEdit_); }
void TMainForm::MenuBlockClick() { OpenMenuAt(menuBlock_, popupBlock_); }
void TMainForm::MenuToolClick() { OpenMenuAt(menuTool_, popupTools_); }

void TMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Once closing has been agreed to, a further close event passes without asking the owner a
  // second time.
  if (closing_) {
    event->accept();
    return;
  }
  // The owner's false keeps the window open, and closing_ stays false so that the next attempt
  // asks again.
  if (!owner_.FormCloseQuery()) {
    event->ignore();
    return;
  }
  closing_ = true;
  event->accept();
}

void TMainForm::changeEvent(QEvent* event) {
  // With no system frame, the caption has to be told itself when the window gains or loses
  // activation.
  if (event->type() == QEvent::ActivationChange) caption_->SetActive(isActiveWindow());
  QWidget::changeEvent(event);
}

// Watches the letter and tray labels of the projectors. The press is reported, not consumed: the
// base class's answer lets it go on to the label.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    QVariant tag = watched->property("tag");
    if (tag.isValid() && !state_.PlayMode) emit previewClicked(tag.toInt());
  }
  return QWidget::eventFilter(watched, event);
}

// Gives the border sides p lies on, none for the inside and two in a corner. At a width of 623, x
// from 0 to 4 is the left edge and from 618 to 622 the right.
Qt::Edges TMainForm::EdgesAt(const QPoint& p) const {
  Qt::Edges edges;
  if (p.x() < Frame) edges |= Qt::LeftEdge;
  if (p.x() >= width() - Frame) edges |= Qt::RightEdge;
  if (p.y() < Frame) edges |= Qt::TopEdge;
  if (p.y() >= height() - Frame) edges |= Qt::BottomEdge;
  return edges;
}

void TMainForm::mousePressEvent(QMouseEvent* event) {
  Qt::Edges edges = EdgesAt(event->position().toPoint());
  // windowHandle() is null as long as there is no native window. From here the window system
  // carries out the drag, and the new sizes arrive as ordinary resize events.
  if (event->button() == Qt::LeftButton && edges && windowHandle()) {
    windowHandle()->startSystemResize(edges);
    return;
  }
  QWidget::mousePressEvent(event);
}

void TMainForm::mouseMoveEvent(QMouseEvent* event) {
  Qt::Edges e = EdgesAt(event->position().toPoint());
  // Corners are tested first, since a corner also contains a side and would otherwise get the
  // plain horizontal cursor.
  if (e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge)) {
    setCursor(Qt::SizeFDiagCursor);
  } else if (e == (Qt::RightEdge | Qt::TopEdge) || e == (Qt::LeftEdge | Qt::BottomEdge)) {
    setCursor(Qt::SizeBDiagCursor);
  } else if (e & (Qt::LeftEdge | Qt::RightEdge)) {
    setCursor(Qt::SizeHorCursor);
  } else if (e & (Qt::TopEdge | Qt::BottomEdge)) {
    setCursor(Qt::SizeVerCursor);
  } else {
    // Also clears a resize cursor left from the border once the mouse is inside.
    unsetCursor();
  }
  QWidget::mouseMoveEvent(event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!state_.PlayMode && !DraggedShow(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
  if (!state_.PlayMode && !DraggedShow(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// Onto the grid's rows a file goes in as a block at the row under the
// mouse (below the last row: the entry row); anywhere else it is opened.
void TMainForm::dropEvent(QDropEvent* event) {
  const QString path = DraggedShow(event->mimeData());
  // Checked again at the drop itself, because the mode may differ from when the drag came in.
  if (state_.PlayMode || path.isEmpty()) return;
  event->acceptProposedAction();
  // indexAt expects coordinates of the grid's viewport, not of the form, so the point is
  // translated first.
  const QPoint at = grid_->viewport()->mapFrom(this, event->position().toPoint());
  const std::string file = path.toStdString();
  if (grid_->viewport()->rect().contains(at)) {
    const QModelIndex index = grid_->indexAt(at);
    // No valid index means the empty space under the rows. The entry row is the model's last: with
    // 5 rows the block goes to row 4.
    owner_.BlockDropped(file, index.isValid() ? index.row() : grid_->model()->rowCount() - 1);
  } else {
    owner_.ShowDropped(file);
  }
}

// Draws the raised border around the whole window. Lines this thin fit into the strip of Frame
// pixels that the layout keeps free, so no child covers them.
void TMainForm::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter p(this);
  QStyleOptionFrame opt;
  opt.initFrom(this);
  opt.rect = rect();
  opt.lineWidth = 2;
  opt.midLineWidth = 1;
  opt.state |= QStyle::State_Raised;
  style()->drawPrimitive(QStyle::PE_Frame, &opt, &p, this);
}

}  // namespace lumora
