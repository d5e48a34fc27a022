// The menu bar's keyboard. The bar is a row of labels, each opening its
// menu; this makes the row behave as one menu bar: Left and Right in an
// open menu close it and open the next label's, the labels' letters
// (MenuBarKeys in ui_texts.h) open their menus with Alt held where the
// window gives that chord no other meaning, and Alt pressed and let go
// alone arms the bar for one letter, as desktops do, for every label.
#pragma once

#include <QObject>
#include <vector>

#include "base/ui_language.h"

class QLabel;
class QMenu;
class QShortcut;
class QWidget;

namespace lumora {

class MenuBarKeyboard : public QObject {
  Q_OBJECT
 public:
  struct Item {
    const char* control;  // the label's name, as in MenuBarKeys
    QLabel* label;
    QMenu* menu;
    bool inPlay;  // opens in Play mode too
  };
  MenuBarKeyboard(QWidget* window, std::vector<Item> items, const bool& playMode);

  // The letters of the language; the chords follow them.
  void SetLanguage(UiLanguage lang);
  // Opens item i's menu under its label (not in Play mode unless inPlay).
  void Open(std::size_t i);
  // Alt was tapped alone: the next key is looked up among the letters.
  bool Armed() const { return armed_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool MayOpen(std::size_t i) const;
  // The next item from i in direction step (+1 or -1) that may open.
  std::size_t Neighbour(std::size_t i, int step) const;
  int IndexOfLetter(int key) const;

  QWidget* window_;
  std::vector<Item> items_;
  const bool& playMode_;
  std::vector<char> letters_;
  std::vector<QShortcut*> chords_;
  bool altAlone_ = false;
  bool armed_ = false;
};

}  // namespace lumora
