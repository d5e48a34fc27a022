// Looking at one projector's slides on the real projectors: that projector
// alone is bright, and its tray steps or jumps to any of its 81 positions.
// Both moves are ordinary cues run through the hardware encoder and the
// projector model, so nothing leaves while the projectors are inactive,
// yet mirror and model follow.
#pragma once

#include <cstdint>
#include <string>

#include "base/ui_language.h"
#include "controller/controller_commands.h"
#include "controller/projector_model.h"
#include "controller/show_clock.h"

namespace lumora {

struct PreviewContext {
  ControllerLink& Link;
  ProjectorModel& Model;
  ShowClock& Clock;
};

// Every projector but p toggled to dark over 8 s, then all toggled so that
// p alone ends bright at the rate of `seconds` (0 is a cut).
void ShowOnly(PreviewContext& ctx, int projector, int seconds);
// p's tray to position n (a TRAY cue).
void SlideTo(PreviewContext& ctx, int projector, int slide);

// "C 07": the letter and the slide number.
std::string PreviewLabelText(int projector, int slide);

// The dialog's state: which projector, and the moves of its keys.
class PreviewSession {
 public:
  explicit PreviewSession(PreviewContext& ctx) : ctx_(ctx) {}

  // Opening at projector p (the low four bits count): a cut to it alone.
  void Open(int projector);
  // A letter chosen: that projector alone, at the slider's rate.
  void ChooseProjector(int projector, int seconds);
  void Plus();
  void Minus();
  // The grid cell in column c, row r: slide c + 9 r.
  void ChooseCell(int column, int row);

  int Projector() const { return projector_; }
  int Slide() const { return ctx_.Link.Mirror.SlideNumber[static_cast<std::size_t>(projector_)]; }
  int CellColumn() const { return Slide() % 9; }
  int CellRow() const { return Slide() / 9; }

 private:
  PreviewContext& ctx_;
  int projector_ = 0;
};

// The hints and the OK caption by language.
struct PreviewTexts {
  const char* MinusHint;
  const char* PlusHint;
  const char* OkHint;
  const char* OkCaption;
  const char* LettersHint;
  const char* SliderHint;
  const char* GridHint;
};
PreviewTexts PreviewTextsFor(UiLanguage lang);

}  // namespace lumora
