// The recent shows in the File menu: four entries under the list kept in
// lumora.ini, each with Alt+1 to Alt+4 in the whole window. A show that is
// gone when picked is taken off the list with a message.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <string>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "shell/recent_shows.h"

class QAction;
class QLabel;
class QWidget;

namespace lumora {

class RecentShowsMenu : public QObject {
  Q_OBJECT
 public:
  // open: opens a show as Open would (the unsaved-changes question first);
  // status: where a list that could not be written is told.
  RecentShowsMenu(const std::string& iniPath, const std::array<QAction*, RecentShows::Count>& entries, QWidget* window,
                  MessageBoxService& messages, UiLanguage lang, QLabel* status,
                  std::function<void(const std::string&)> open);

  // A show was opened or saved under path.
  void Used(const std::string& path);
  const RecentShows& List() const { return list_; }

 private:
  void Pick(std::size_t i);
  void Show();
  void Written(bool ok, const std::string& reason);

  RecentShows list_;
  std::array<QAction*, RecentShows::Count> entries_;
  MessageBoxService& messages_;
  UiLanguage lang_;
  QLabel* status_;
  std::function<void(const std::string&)> open_;
};

}  // namespace lumora
