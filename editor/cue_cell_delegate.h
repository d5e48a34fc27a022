// The grid's cell painter. It draws a cell as the item views of the common
// styles do (the panel, the text left and vertically centred behind the
// focus frame's margin, the focus frame), but keeps the shaped text of
// what it drew: a repaint of an unchanged cell only places glyphs it
// already has. An entry is found by the cell's text and size, and all of
// them belong to one font; a changed cell, a wider column or another font
// finds no entry and is laid out anew, so nothing stale is ever drawn.
#pragma once

#include <QCache>
#include <QFont>
#include <QHash>
#include <QPointF>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace lumora {

class CueCellDelegate : public QStyledItemDelegate {
 public:
  // Enough for the distinct texts of several screens of a full-height
  // window: a kept text costs a few hundred bytes.
  static constexpr int DefaultCapacity = 2048;

  explicit CueCellDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // How many texts were laid out since the start, and how many are kept.
  long LaidOut() const { return laidOut_; }
  int Kept() const { return static_cast<int>(texts_.size()); }

 private:
  struct Key {
    QString text;
    int width;
    int height;
    friend bool operator==(const Key& a, const Key& b) {
      return a.width == b.width && a.height == b.height && a.text == b.text;
    }
    friend size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.width, k.height); }
  };
  struct Laid {
    QStaticText text;
    QPointF at;      // top left of the text inside the cell
    bool overflows;  // wider than the cell: drawn clipped to it
  };

  // Whether the cell is one this painter draws itself; anything else
  // (icons, check boxes, wrapping, eliding, right-to-left, a cell being
  // edited) is left to the style.
  static bool Plain(const QStyleOptionViewItem& opt);
  // Whether the style's panel (selection, alternate rows) draws anything
  // for a cell of this look: most cells are neither selected nor shaded,
  // and asking the style for nothing costs more than their text. Found
  // out once per look by drawing it into an empty image.
  bool PanelDrawsNothing(const QStyleOptionViewItem& opt, const QStyle* style) const;
  const Laid& LayOut(const QStyleOptionViewItem& opt, const QString& text) const;

  struct PanelKey {
    const QStyle* style;
    int state;
    int features;
    int position;
    bool decorationSelected;
    QSize size;
    qint64 palette;
    friend bool operator==(const PanelKey&, const PanelKey&) = default;
    friend size_t qHash(const PanelKey& k, size_t seed = 0) {
      return qHashMulti(seed, k.style, k.state, k.features, k.position, k.decorationSelected, k.size.width(),
                        k.size.height(), k.palette);
    }
  };

  // The focus frame's place in the cursor's cell: the style lays out the
  // cell's text to find it, so the last answer is kept for the next paint
  // of the same cell.
  QRect FocusRect(const QStyleOptionViewItem& opt, const QStyle* style) const;

  mutable QCache<Key, Laid> texts_;
  mutable QHash<PanelKey, bool> emptyPanels_;
  struct FocusKey {
    QString text;
    QSize size;
    int state = 0;
    int features = 0;
    const QStyle* style = nullptr;
    bool operator==(const FocusKey&) const = default;
  };
  mutable FocusKey focusKey_;
  mutable QRect focusRect_;  // relative to the cell's top left
  mutable QFont font_;
  mutable long laidOut_ = 0;
};

}  // namespace lumora
