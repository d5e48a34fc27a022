#include "editor/grid_editing.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>

#include "editor/cue_cell_delegate.h"
#include "editor/cue_grid.h"
#include "editor/cue_grid_model.h"
#include "editor/keyed_scroll_bar.h"
#include "show/grid_text.h"

namespace lumora {

namespace {

// The toolkit's mask for a mask in the grid's notation: '0' a digit, 'A' a
// letter or digit, everything else kept as a literal; blanks stand for the
// positions not yet typed.
QString ToolkitMask(const std::string& mask) {
  if (mask.empty()) return {};
  QString out;
  for (char c : mask) {
    if (c == '0') {
      out += QLatin1Char('9');
    } else if (c == 'A') {
      out += QLatin1Char('N');
    } else {
      out += QLatin1Char('\\');
      out += QLatin1Char(c);
    }
  }
  return out + QStringLiteral("; ");
}

// A slide bar that goes away as soon as it loses the focus; its moves
// while it was shown are one undo step.
class SlideBar : public KeyedScrollBar {
 public:
  SlideBar(const char* name, QWidget* parent, GridCommands& commands)
      : KeyedScrollBar(Qt::Vertical, parent), commands_(commands) {
    setObjectName(QString::fromLatin1(name));
    setSingleStep(SlideBarSmallStep);
    setPageStep(SlideBarLargeStep);
    setFixedWidth(SlideBarWidth);
    hide();
  }

 protected:
  void focusOutEvent(QFocusEvent* e) override {
    KeyedScrollBar::focusOutEvent(e);
    hide();
  }
  void hideEvent(QHideEvent* e) override {
    KeyedScrollBar::hideEvent(e);
    commands_.CloseBar();
  }

 private:
  GridCommands& commands_;
};

// The in-place editor: a masked line edit whose every change of text is
// written into the record at once. There is one, made with the grid's
// editing and shown again for every cell: making a line edit per opening
// would cost more than the whole edit.
class CellEditorDelegate : public CueCellDelegate {
 public:
  CellEditorDelegate(CellEditing& cells, CueGrid* grid) : CueCellDelegate(grid), cells_(cells), grid_(grid) {
    editor_ = new QLineEdit(grid->viewport());
    editor_->setObjectName(QStringLiteral("InplaceEditor"));
    editor_->setFrame(false);
    editor_->hide();
    editor_->ensurePolished();
    connect(editor_, &QLineEdit::textEdited, editor_,
            [this] { cells_.SetEditText(col_, row_, editor_->displayText().toStdString()); });
  }

  ~CellEditorDelegate() override { delete editor_.data(); }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    if (editor_.isNull()) return nullptr;
    if (editor_->parentWidget() != parent) editor_->setParent(parent);
    col_ = index.column();
    row_ = index.row();
    started_ = false;
    cancelled_ = false;
    editor_->setInputMask(ToolkitMask(cells_.GetEditMask(col_, row_)));
    return editor_;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Only when the editor opens: the view asks again whenever the cell's
    // record changes, which is on every keystroke, and the typed text wins.
    if (started_) return;
    started_ = true;
    auto* e = static_cast<QLineEdit*>(editor);
    std::optional<std::string> text = cells_.GetEditText(index.column(), index.row());
    e->setText(QString::fromStdString(text.value_or(std::string())));
    e->selectAll();
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (cancelled_) return;
    auto* e = static_cast<QLineEdit*>(editor);
    cells_.SetEditText(index.column(), index.row(), e->displayText().toStdString());
  }

  void destroyEditor(QWidget* editor, const QModelIndex&) const override {
    // The whole edit, from opening to here, is one step. The editor stays
    // for the next cell (the view has hidden it already).
    cells_.EditorClosed();
    if (editor != editor_) editor->deleteLater();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      // Esc and Return belong to the open editor, not to the window's keys.
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        return true;
      }
    }
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      auto* editor = qobject_cast<QWidget*>(watched);
      if (k->key() == Qt::Key_Escape && editor != nullptr) {
        // The cell as it was when the editor opened; the window's Esc
        // (back to Edit mode) does not see it.
        cancelled_ = true;
        cells_.CancelEdit();
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        return true;
      }
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && editor != nullptr) {
        // Closes the editor whatever the mask thinks of the text, as the
        // arrows and Tab do.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
      }
      if (k->key() == Qt::Key_Insert) {
        // Insert works in every column, also while a cell is typed into:
        // the typed value goes to its own cue and the editor closes first,
        // so that neither lands on the row the insert puts in its place.
        auto* open = static_cast<QWidget*>(watched);
        emit const_cast<CellEditorDelegate*>(this)->commitData(open);
        emit const_cast<CellEditorDelegate*>(this)->closeEditor(open, QAbstractItemDelegate::NoHint);
        grid_->Events().KeyDown(Qt::Key_Insert);
        return true;
      }
      if (k->text() == QLatin1String(",")) {
        const QChar dot = grid_->PreviewKey(QLatin1Char(','));
        if (dot != QLatin1Char(',')) {
          QKeyEvent changed(QEvent::KeyPress, Qt::Key_Period, k->modifiers(), QString(dot));
          QApplication::sendEvent(watched, &changed);
          return true;
        }
      }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
  }

 private:
  CellEditing& cells_;
  CueGrid* grid_;
  QPointer<QLineEdit> editor_;
  // The cell the editor is open on, whether its starting text was set, and
  // whether Esc took the edit back.
  mutable int col_ = 0;
  mutable int row_ = 0;
  mutable bool started_ = false;
  mutable bool cancelled_ = false;
};

}  // namespace

GridEditing::GridEditing(const GridEditingSetup& setup, QWidget* popupParent)
    : setup_(setup), popupParent_(popupParent) {
  CueTable& table = *setup_.table;
  ControllerLink* link = setup_.link;
  cells_ = std::make_unique<CellEditing>(
      table, *setup_.model, remembered_, *setup_.timeFormatSeconds,
      [link](int p) -> std::uint8_t { return link ? link->Mirror.SlideNumber[static_cast<std::size_t>(p)] : 0; },
      setup_.steps);
  commands_ =
      std::make_unique<GridCommands>(table, *setup_.model, *cells_, remembered_, setup_.locateClock, setup_.steps);
  if (setup_.link && setup_.projectors && setup_.clock) {
    follow_ = std::make_unique<CursorFollow>(table, *setup_.link, *setup_.projectors, *setup_.clock, setup_.playMode,
                                             setup_.locateClock);
  }

  CueGrid* grid = setup_.grid;
  auto* delegate = new CellEditorDelegate(*cells_, grid);
  delegate_ = delegate;
  grid->setItemDelegate(delegate);
  grid->SetEvents(this);
  grid->installEventFilter(this);

  BuildPopups();
  timeBar_ = new SlideBar("ScrollBar1", popupParent_, *commands_);
  gapBar_ = new SlideBar("ScrollBar2", popupParent_, *commands_);
  connect(timeBar_, &QScrollBar::valueChanged, this,
          [this](int p) { commands_->TimeBarChange(setup_.grid->CurrentRow(), p); });
  connect(gapBar_, &QScrollBar::valueChanged, this,
          [this](int p) { commands_->GapBarChange(setup_.grid->CurrentRow(), p); });
}

GridEditing::~GridEditing() {
  CueGrid* g = setup_.grid;
  g->setItemDelegate(g->CellPainter());
  delete delegate_;
  g->SetEvents(nullptr);
}

// ---- the grid's events ----

void GridEditing::CursorMoved(int r0, int row) {
  if (follow_) follow_->FollowCursor(r0, row);
}

void GridEditing::ChooseEditing(int, int) {
  if (!hintFromTimer_ && setup_.messageBar) setup_.messageBar->setText(QString::fromStdString(CurrentHint()));
}

bool GridEditing::KeyDown(int key) {
  CueGrid* g = setup_.grid;
  if (key == Qt::Key_Insert) commands_->InsertKey(g->CurrentRow());
  if (key == Qt::Key_Delete) commands_->DeleteKey(g->CurrentCol(), g->CurrentRow());
  return true;
}

void GridEditing::MouseMove(int col, int row) { commands_->MouseMove(col, row); }

void GridEditing::MouseUp() { commands_->MouseUp(); }

void GridEditing::Exit() {
  CueGrid* g = setup_.grid;
  setup_.model->RefreshCell(g->CurrentRow(), g->CurrentCol());
}

bool GridEditing::EditsInPlace(int col, int row) {
  const CueTable& t = *setup_.table;
  return row >= 0 && row <= t.CueCount() && lumora::EditsInPlace(col, t[static_cast<std::size_t>(row)].Type);
}

void GridEditing::SetFollowTargets(ProjectorModel& projectors, ShowClock& clock) {
  setup_.projectors = &projectors;
  setup_.clock = &clock;
  if (setup_.link) {
    follow_ = std::make_unique<CursorFollow>(*setup_.table, *setup_.link, projectors, clock, setup_.playMode,
                                             setup_.locateClock);
  }
}

std::string GridEditing::CurrentHint() const {
  CueGrid* g = setup_.grid;
  const int row = g->CurrentRow();
  const std::uint8_t type = row <= setup_.table->CueCount() ? (*setup_.table)[static_cast<std::size_t>(row)].Type : 0;
  return ColumnHint(setup_.language, g->CurrentCol(), type);
}

void GridEditing::HideSlideBars() {
  timeBar_->hide();
  gapBar_->hide();
}

bool GridEditing::KeyPress(char key) {
  CueGrid* g = setup_.grid;
  const int col = g->CurrentCol();
  const int row = g->CurrentRow();
  if (cells_->KeyPress(col, row, key) && col + 1 < GridColumnCount) g->SetCurrentCell(row, col + 1);
  return true;
}

QMenu* GridEditing::MakeMenu(const char* name) {
  auto* m = new QMenu(popupParent_);
  m->setObjectName(QString::fromLatin1(name));
  return m;
}

void GridEditing::BuildPopups() {
  auto item = [](QMenu* m, const QString& caption, const QString& name, std::function<void()> fn) {
    QAction* a = m->addAction(caption);
    a->setObjectName(name);
    QObject::connect(a, &QAction::triggered, m, std::move(fn));
  };
  popupCuetyp_ = MakeMenu("PopupCuetyp");
  for (int i = 0; i < 15; ++i) {
    const QString caption = QString::fromLatin1(CueTypePopupCaptions[i]);
    item(popupCuetyp_, caption, caption + QStringLiteral("1"), [this, i] { KeyPress(CueTypePopupKeys[i]); });
  }
  popupPulse_ = MakeMenu("PopupPulse");
  for (int i = 0; i < 10; ++i) {
    item(popupPulse_, QString::fromLatin1(PulsePopupCaptions[i]), QStringLiteral("Pulse%1").arg(i),
         [this, i] { KeyPress(static_cast<char>('0' + i)); });
  }
  popupLevel_ = MakeMenu("PopupLevel");
  for (int i = 0; i < 11; ++i) {
    item(popupLevel_, QString::fromLatin1(LevelPopupCaptions[i]), QStringLiteral("Level%1").arg(i),
         [this, i] { KeyPress(LevelPopupKeys[i]); });
  }
  popupRate_ = MakeMenu("PopupRate");
  for (int i = 0; i < 14; ++i) {
    item(popupRate_, QString::fromLatin1(RatePopupCaptions[i]), QStringLiteral("Rate%1").arg(i),
         [this, i] { commands_->RateItem(setup_.grid->CurrentRow(), i); });
  }
  popupMask_ = MakeMenu("PopupMask");
  for (int i = 0; i < 16; ++i) {
    const QString letter(QChar(static_cast<char16_t>('A' + i)));
    item(popupMask_, letter, QStringLiteral("Mask") + letter,
         [this, i] { commands_->MaskItem(setup_.grid->CurrentRow(), i); });
  }
  // The checks are set from the target when the menu opens; a click only
  // toggles the bit, which the next opening shows.
  for (QAction* a : popupMask_->actions()) a->setCheckable(true);
  popupCtrl_ = MakeMenu("PopupCtrl");
  for (int i = 0; i < 3; ++i) {
    const QString caption = QString::fromLatin1(CtrlPopupCaptions[i]);
    item(popupCtrl_, caption, caption + QStringLiteral("1"),
         [this, i] { commands_->CtrlItem(setup_.grid->CurrentRow(), i); });
  }
}

QPoint GridEditing::LowerRightCorner(int col, int row) const {
  CueGrid* g = setup_.grid;
  const QRect cell = g->visualRect(g->model()->index(row, col));
  const int defaultHeight = g->verticalHeader()->defaultSectionSize();
  return g->viewport()->mapToGlobal(QPoint(cell.right() + 1, cell.top() + defaultHeight));
}

void GridEditing::OpenBar(QScrollBar* bar, int col, const SlideBarSetup& s) {
  CueGrid* g = setup_.grid;
  const int rowHeight = g->verticalHeader()->defaultSectionSize();
  const int visible = g->viewport()->height() / std::max(1, rowHeight);
  const int right = g->columnViewportPosition(col) + g->columnWidth(col);
  const QPoint topRight = g->viewport()->mapTo(popupParent_, QPoint(right, 0));
  const QPoint gridTop = g->mapTo(popupParent_, QPoint(0, 0));
  bar->blockSignals(true);
  bar->setRange(s.Min, s.Max);
  bar->setValue(s.Position);
  bar->blockSignals(false);
  bar->setGeometry(topRight.x() - SlideBarWidth, gridTop.y(), SlideBarWidth, SlideBarHeight(visible, rowHeight));
  bar->show();
  bar->raise();
  bar->setFocus(Qt::OtherFocusReason);
}

void GridEditing::MouseDown(Qt::MouseButton button, int col, int row) {
  const CueTable& table = *setup_.table;
  if (row > table.CueCount()) return;
  commands_->MouseDownOnMark(col, row, button == Qt::LeftButton);
  if (button != Qt::RightButton) return;
  setup_.grid->SetCurrentCell(row, col);
  OpenPopupAt(col, row);
}

bool GridEditing::eventFilter(QObject* watched, QEvent* event) {
  // The menu key opens at the current cell what a right click opens there,
  // so that the popups and the slide bars are reached without the mouse.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Menu) {
    CueGrid* g = setup_.grid;
    if (g->CurrentRow() <= setup_.table->CueCount()) OpenPopupAt(g->CurrentCol(), g->CurrentRow());
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void GridEditing::OpenPopupAt(int col, int row) {
  const CueTable& table = *setup_.table;
  const bool entry = row == table.CueCount();
  const QPoint p = LowerRightCorner(col, row);
  switch (PopupFor(col, table[static_cast<std::size_t>(row)].Type, entry)) {
    case GridPopup::TimeBar: OpenBar(timeBar_, col, commands_->OpenTimeBar(row)); break;
    case GridPopup::GapBar: OpenBar(gapBar_, col, commands_->OpenGapBar(row)); break;
    case GridPopup::Cuetyp: popupCuetyp_->popup(p); break;
    case GridPopup::Pulse: popupPulse_->popup(p); break;
    case GridPopup::Level: popupLevel_->popup(p); break;
    case GridPopup::Rate: popupRate_->popup(p); break;
    case GridPopup::Mask: {
      // A check at each projector the cue already drives.
      const std::uint16_t target = table[static_cast<std::size_t>(row)].Target;
      const QList<QAction*> items = popupMask_->actions();
      for (int i = 0; i < items.size(); ++i) items[i]->setChecked((target >> i) & 1U);
      popupMask_->popup(p);
      break;
    }
    case GridPopup::Ctrl: popupCtrl_->popup(p); break;
    case GridPopup::None: break;
  }
}

}  // namespace lumora
