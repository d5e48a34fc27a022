// The projection window: the show drawn as the audience sees it, for
// rehearsing without projectors or presenting through a digital projector.
// What it shows comes from a picture source the owner sets (the grid row
// in Edit mode, the show clock in Play, the preview); the window redraws
// from it at 50 frames a second while shown, and can go full screen on any
// connected screen (its context menu lists them; FullScreenKey takes the
// window's own) and back (Esc or FullScreenKey).
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/ui_language.h"
#include "projection/picture_state.h"
#include "projection/screen_layout.h"
#include "projection/slide_images.h"

class QContextMenuEvent;
class QScreen;

namespace lumora {

class ProjectionWindow : public QWidget {
 public:
  // What to draw at each frame.
  using PictureSource = std::function<PictureState()>;
  // Opens the window from the main window, and takes it to full screen
  // and back in the window itself.
  static constexpr Qt::Key FullScreenKey = Qt::Key_F11;

  explicit ProjectionWindow(QWidget* parent = nullptr);
  ~ProjectionWindow() override;

  // A show and where its slides are; the layout is the default pairs of the
  // show's projectors unless one is given. `complain` hears of each slide
  // image that cannot be read, on a worker thread (the card is shown).
  void SetShow(std::vector<CueRecord> cues, const std::string& slide_folder, std::optional<ScreenLayout> layout = {},
               SlideCache::Complaint complain = {});
  // The show's cues changed, its slides did not (an edit).
  void SetCues(std::vector<CueRecord> cues);
  void SetPictureSource(PictureSource source);
  // The title and the context menu's texts.
  void SetLanguage(UiLanguage language);

  // Draws the source's picture now (the timer does so while the window is
  // shown).
  void Redraw();
  // The last picture drawn, at the window's size.
  const QImage& Picture() const { return picture_; }

  // Full screen on `screen` (the window's own screen when null), and back.
  void ShowFullScreenOn(QScreen* screen);
  void LeaveFullScreen();
  // FullScreenKey: full screen on the window's screen, or back.
  void ToggleFullScreen();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  UiLanguage language_ = UiLanguage::English;
  std::vector<CueRecord> cues_;
  std::optional<ScreenLayout> chosen_layout_;
  ScreenLayout layout_;
  std::unique_ptr<SlideCache> slides_;
  PictureSource source_;
  RgbFrame frame_;
  QImage picture_;
  QTimer timer_;
};

}  // namespace lumora
