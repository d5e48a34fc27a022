/*
 * Offers the recent shows as menu entries and opens the one picked. Used and Pick change the list,
 * call Show to bring the entries in line with it, and report a failed write last through Written,
 * so the menu follows the list in memory even when the file could not be written.
 */
#include "shell/recent_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

#include "base/durable_file.h"
#include "shell/ui_texts.h"

namespace lumora {

RecentShowsMenu::RecentShowsMenu(const std::string& iniPath, const std::array<QAction*, RecentShows::Count>& entries,
                                 QWidget* window, MessageBoxService& messages, UiLanguage lang, QLabel* status,
                                 std::function<void(const std::string&)> open)
    : QObject(window),
      list_(iniPath),
      entries_(entries),
      messages_(messages),
      lang_(lang),
      status_(status),
      open_(std::move(open)) {
  list_.Load();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    QAction* a = entries_[i];
    // Alt+1 to Alt+4 act with the menu closed too.
    a->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))));
    a->setShortcutContext(Qt::WindowShortcut);
    window->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { Pick(i); });
  }
  Show();
}

void RecentShowsMenu::Used(const std::string& path) {
  std::string reason;
  const bool ok = list_.Add(path, &reason);
  Show();
  Written(ok, reason);
}

void RecentShowsMenu::Pick(std::size_t i) {
  if (i >= list_.Shows().size()) return;
  // A copy, because Remove below, or a call of Used while the show is being opened, changes the
  // list it is read from.
  const std::string path = list_.Shows()[i];
  if (!PathExists(path)) {
    std::string reason;
    const bool ok = list_.Remove(path, &reason);
    // The entries are refreshed before the message box waits for its answer, so the lost show is
    // no longer offered behind it.
    Show();
    messages_.ShowMessage(MsgKind::Error, MsgButtons::Ok, FormatText(lumora::Pick(lang_, msg::RecentShowGone), path));
    Written(ok, reason);
    return;
  }
  open_(path);
}

void RecentShowsMenu::Show() {
  const std::vector<std::string>& shows = list_.Shows();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    QAction* a = entries_[i];
    const bool used = i < shows.size();
    a->setVisible(used);
    a->setEnabled(used);
    if (!used) continue;
    // A single & in a file name would mark a menu key, so it is doubled: A&B.LMR as the third show
    // reads "&3 A&&B.LMR". The name is filled in after the number, so a %1 within it stays as it
    // is.
    const QString path = QString::fromStdString(shows[i]);
    // "&1 Name.LMR": the digit is the entry's key in the open menu.
    a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(
        QFileInfo(path).fileName().replace(QLatin1Char('&'), QStringLiteral("&&"))));
    a->setToolTip(path);
    a->setData(path);
  }
}

void RecentShowsMenu::Written(bool ok, const std::string& reason) {
  // Only a convenience is lost; the status line says so without a box.
  if (!ok && status_)
    status_->setText(QString::fromStdString(FormatText(lumora::Pick(lang_, msg::RecentNotKept), reason)));
}

}  // namespace lumora
