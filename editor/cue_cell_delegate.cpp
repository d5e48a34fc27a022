/*
 * Paints plain left-aligned cells with results kept from earlier paints, and hands other cells to
 * the base class. For a plain cell, paint has the style draw the panel unless a trial drawing
 * showed it empty, then draws the kept text layout and, on the focused cell, the frame. The
 * helpers are const but fill caches of layouts, panel checks and the last focus rectangle.
 * Positions are kept relative to the cell, so a cell of the same size elsewhere can reuse them.
 */
#include "editor/cue_cell_delegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

namespace lumora {

CueCellDelegate::CueCellDelegate(QObject* parent) : QStyledItemDelegate(parent), texts_(DefaultCapacity) {}

bool CueCellDelegate::Plain(const QStyleOptionViewItem& opt) {
  constexpr auto Extras =
      QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
  constexpr Qt::Alignment NotLeft = Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify | Qt::AlignTrailing;
  // LayOut makes a single unwrapped line without ellipsis at the left, so whatever needs more than
  // that has to fail here.
  return !(opt.features & Extras) && opt.direction == Qt::LeftToRight && !(opt.displayAlignment & NotLeft) &&
         opt.textElideMode == Qt::ElideNone && !(opt.state & QStyle::State_Editing) &&
         !opt.text.contains(QChar::LineSeparator);
}

const CueCellDelegate::Laid& CueCellDelegate::LayOut(const QStyleOptionViewItem& opt, const QString& text) const {
  // The font is not in the key, so paint must clear the cache when it changes.
  Key key{text, opt.rect.width(), opt.rect.height()};
  if (const Laid* kept = texts_.object(key)) return *kept;
  ++laidOut_;
  // The text sits inside the focus frame's margin, its line as wide as
  // what is left, vertically aligned by its line height as the common
  // styles place item text.
  const QWidget* widget = opt.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect cell(QPoint(0, 0), opt.rect.size());
  const QRect textRect = cell.adjusted(margin, 0, -margin, 0);
  QTextOption option;
  option.setWrapMode(QTextOption::ManualWrap);
  option.setTextDirection(opt.direction);
  option.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
  QTextLayout layout(text, opt.font);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(textRect.width());
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                           layout.boundingRect().size().toSize(), textRect);

  // The cache takes ownership in insert below. The overflow flag is worked out once here, so that
  // paint sets a clip only for text that does not fit.
  auto* laid = new Laid{
      QStaticText(text), QPointF(textRect.x(), placed.top()),
      line.naturalTextWidth() > textRect.width() || placed.top() < 0 || placed.top() + line.height() > cell.height()};
  laid->text.setTextFormat(Qt::PlainText);
  laid->text.setTextOption(option);
  laid->text.prepare(QTransform(), opt.font);
  texts_.insert(key, laid);
  // The reference lasts until the entry is evicted or cleared, so a caller must finish with it
  // before the next LayOut.
  return *texts_.object(key);
}

bool CueCellDelegate::PanelDrawsNothing(const QStyleOptionViewItem& opt, const QStyle* style) const {
  // The brush is not part of the key below, so a cell with its own background has to leave before
  // the lookup.
  if (opt.backgroundBrush.style() != Qt::NoBrush) return false;
  const PanelKey key{style,
                     static_cast<int>(opt.state),
                     static_cast<int>(opt.features),
                     static_cast<int>(opt.viewItemPosition),
                     opt.showDecorationSelected,
                     opt.rect.size(),
                     opt.palette.cacheKey()};
  if (auto kept = emptyPanels_.constFind(key); kept != emptyPanels_.cend()) return *kept;
  QImage probe(opt.rect.size(), QImage::Format_ARGB32_Premultiplied);
  probe.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter p(&probe);
    QStyleOptionViewItem at = opt;
    at.rect.moveTopLeft(QPoint(0, 0));
    style->drawControl(QStyle::CE_ItemViewItem, &at, &p, opt.widget);
  }
  bool empty = true;
  for (int y = 0; y < probe.height() && empty; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
    for (int x = 0; x < probe.width(); ++x) {
      // The image started fully transparent, which is 0 in this premultiplied format, so a nonzero
      // pixel means the style drew something.
      if (line[x] != 0) {
        empty = false;
        break;
      }
    }
  }
  // A handful of looks per column; a grid that keeps changing its widths
  // starts over rather than collecting them.
  if (emptyPanels_.size() > 512) emptyPanels_.clear();
  emptyPanels_.insert(key, empty);
  return empty;
}

QRect CueCellDelegate::FocusRect(const QStyleOptionViewItem& opt, const QStyle* style) const {
  FocusKey key{opt.text, opt.rect.size(), static_cast<int>(opt.state), static_cast<int>(opt.features), style};
  if (!(key == focusKey_)) {
    // Only the last rectangle is kept, moved to a cell at the origin; the return adds the real
    // position back.
    focusRect_ =
        style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, opt.widget).translated(-opt.rect.topLeft());
    focusKey_ = std::move(key);
  }
  return focusRect_.translated(opt.rect.topLeft());
}

void CueCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  if (!Plain(opt)) {
    // The untouched option goes on, as the base class fills in its own copy.
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  if (opt.font != font_) {
    // Every kept text was shaped in the old font.
    texts_.clear();
    font_ = opt.font;
  }
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();

  // The style draws the panel (selection, alternate rows, background);
  // the text and the focus frame follow in the style's own order.
  const QString text = opt.text;
  const QStyleOptionViewItem::ViewItemFeatures features = opt.features;
  const QStyle::State state = opt.state;
  // Without text, display flag and focus, the style draws the panel alone. The fields must be
  // restored afterwards, because FocusRect and its key read them.
  opt.text.clear();
  opt.features &= ~QStyleOptionViewItem::HasDisplay;
  opt.state &= ~QStyle::State_HasFocus;
  if (!PanelDrawsNothing(opt, style)) style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  opt.text = text;
  opt.features = features;
  opt.state = state;

  QPalette::ColorGroup group = (state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  // An enabled cell in a window that is not active takes the inactive colours.
  if (group == QPalette::Normal && !(state & QStyle::State_Active)) group = QPalette::Inactive;
  const bool selected = state & QStyle::State_Selected;

  if (!text.isEmpty()) {
    const Laid& laid = LayOut(opt, text);
    if (laid.overflows) {
      painter->save();
      painter->setClipRect(opt.rect);
    }
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    painter->drawStaticText(QPointF(opt.rect.topLeft()) + laid.at, laid.text);
    if (laid.overflows) painter->restore();
  }

  if (state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    // Copies only the common QStyleOption part; the rectangle and background are set next.
    focus.QStyleOption::operator=(opt);
    focus.rect = FocusRect(opt, style);
    // Some styles leave the frame out unless State_KeyboardFocusChange is set.
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    const QPalette::ColorGroup frameGroup = (state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    focus.backgroundColor = opt.palette.color(frameGroup, selected ? QPalette::Highlight : QPalette::Window);
    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    painter->restore();
  }
}

}  // namespace lumora
