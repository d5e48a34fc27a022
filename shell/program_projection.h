// The projection window in lmr32: opened from Tools / Projection and its
// key, it shows what the program is doing (the grid cursor's picture in
// Edit mode, the show clock in Play, the preview's moves while that is
// open) from the shown show and its slides. The window only draws; which
// picture to draw is decided here, frame by frame.
#pragma once

#include <QObject>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "controller/projector_model.h"
#include "projection/picture_feed.h"
#include "projection/screen_layout.h"

namespace lumora {

class ProjectionWindow;
class ShellProgram;
struct ShellState;

// What the picture follows, asked at every frame.
class ProjectionSubject {
 public:
  virtual ~ProjectionSubject() = default;
  virtual bool Playing() = 0;
  // The show clock's reading in seconds, and whether the running show's
  // clock source refreshes it only at the display's ticks.
  virtual double ClockSeconds() = 0;
  virtual bool ClockCoasts() = 0;
  // While the preview dialog is open the projectors move as it says.
  virtual bool PreviewOpen() = 0;
  virtual const ProjectorModel& LiveModel() = 0;
  // The grid cursor's row (the entry row is the cue count).
  virtual std::size_t CursorRow() = 0;
};

class ProgramProjection final : public QObject {
 public:
  ProgramProjection(ShellProgram& shell, ShellState& state, ProjectionSubject& subject);
  ~ProgramProjection() override;

  // The menu entry and the key, once start-up has built the main window.
  void Wire();
  // Shows the window (raised when it is open already).
  void Open();
  // Made by Wire; null before.
  ProjectionWindow* Window() { return window_.get(); }

 private:
  PictureState Picture();
  // The shown show's cues and slides as the window needs them.
  void FollowShow();
  void Complain(const std::string& file, const std::string& reason);
  // The screens the show's slide choice file names; nullopt for the pairs
  // (also when the file cannot be used, which the message bar tells).
  std::optional<ScreenLayout> LayoutOf(const std::string& show);

  ShellProgram& shell_;
  ShellState& state_;
  ProjectionSubject& subject_;
  std::unique_ptr<ProjectionWindow> window_;
  PictureFeed feed_;
  FrameClock clock_;
  LivePicture live_;
  PictureState last_{};
  std::string file_;
  bool followed_ = false;
};

}  // namespace lumora
