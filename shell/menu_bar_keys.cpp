/*
 * Gives a row of menu labels the keyboard of one menu bar. SetLanguage turns the labels' letters
 * into Alt chords, while eventFilter, installed on the application, watches for a lone Alt tap and
 * for Left and Right in an open menu. Chord, armed letter and arrow key end in Open, which asks
 * MayOpen about Play mode. altAlone_ and armed_ carry the tap from one key event to the next.
 */
#include "shell/menu_bar_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <cstring>

#include "shell/ui_texts.h"

namespace lumora {

// playMode is kept by reference: it must outlive this object, and a change of mode counts from the
// next key without any call.
MenuBarKeyboard::MenuBarKeyboard(QWidget* window, std::vector<Item> items, const bool& playMode)
    : QObject(window), window_(window), items_(std::move(items)), playMode_(playMode) {
  for (const Item& item : items_) item.menu->installEventFilter(this);
  // Alt alone is seen wherever the focus is in the window.
  qApp->installEventFilter(this);
  SetLanguage(UiLanguage::German);
}

void MenuBarKeyboard::SetLanguage(UiLanguage lang) {
  for (QShortcut* s : chords_) delete s;
  chords_.clear();
  letters_.assign(items_.size(), '\0');
  for (std::size_t i = 0; i < items_.size(); ++i) {
    for (const MenuKey& k : MenuBarKeys()) {
      if (std::strcmp(k.control, items_[i].control) == 0) letters_[i] = Pick(lang, k.letter)[0];
    }
    // The letter stays in letters_ even when its chord is taken, so Alt tapped alone still reaches
    // that menu.
    if (letters_[i] == '\0' || AltChordTaken(letters_[i])) continue;
    auto* chord = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_A + (letters_[i] - 'A'))), window_);
    chord->setObjectName(QStringLiteral("AltMenu%1").arg(QChar(letters_[i])));
    chord->setContext(Qt::WindowShortcut);
    connect(chord, &QShortcut::activated, this, [this, i] { Open(i); });
    chords_.push_back(chord);
  }
}

bool MenuBarKeyboard::MayOpen(std::size_t i) const { return !playMode_ || items_[i].inPlay; }

void MenuBarKeyboard::Open(std::size_t i) {
  if (i >= items_.size() || !MayOpen(i)) return;
  const Item& item = items_[i];
  item.menu->popup(item.label->mapToGlobal(QPoint(0, item.label->height())));
}

std::size_t MenuBarKeyboard::Neighbour(std::size_t i, int step) const {
  const std::size_t n = items_.size();
  for (std::size_t k = 1; k < n; ++k) {
    // With step -1 the unsigned product wraps around and adding i + n brings it back: for n = 5, i
    // = 0, k = 1 this gives 0 + 5 - 1 = 4, the last label.
    const std::size_t j = (i + n + static_cast<std::size_t>(step) * k) % n;
    if (MayOpen(j)) return j;
  }
  return i;
}

int MenuBarKeyboard::IndexOfLetter(int key) const {
  for (std::size_t i = 0; i < letters_.size(); ++i) {
    if (letters_[i] != '\0' && key == Qt::Key_A + (letters_[i] - 'A')) return static_cast<int>(i);
  }
  return -1;
}

bool MenuBarKeyboard::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress) return false;
  if (type == QEvent::MouseButtonPress) {
    altAlone_ = armed_ = false;
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  // Left and Right in an open menu of the bar move along the bar.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (watched != items_[i].menu || type != QEvent::KeyPress) continue;
    if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right) return false;
    const std::size_t next = Neighbour(i, key->key() == Qt::Key_Right ? 1 : -1);
    if (next == i) return true;
    items_[i].menu->close();
    Open(next);
    return true;
  }
  // The application's filter sees each key once per widget it passes;
  // only the window's own keys count, and each only once.
  if (QApplication::activeWindow() != window_ || !watched->isWidgetType() ||
      static_cast<QWidget*>(watched) != QApplication::focusWidget()) {
    if (QApplication::activeWindow() != window_) altAlone_ = armed_ = false;
    return false;
  }
  if (key->isAutoRepeat()) return false;
  if (type == QEvent::KeyRelease) {
    // Alt went down alone and came up with no other key press between, so the bar is armed.
    if (key->key() == Qt::Key_Alt && altAlone_) armed_ = true;
    altAlone_ = false;
    return false;
  }
  altAlone_ = key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
  if (!armed_ || altAlone_) return false;
  // Arming lasts for one key: Escape is swallowed, a known letter without modifiers opens its
  // menu, and anything else goes on to the focused widget.
  armed_ = false;
  if (key->key() == Qt::Key_Escape) return true;
  const int i = IndexOfLetter(key->key());
  if (i < 0 || key->modifiers() != Qt::NoModifier) return false;
  Open(static_cast<std::size_t>(i));
  return true;
}

}  // namespace lumora
