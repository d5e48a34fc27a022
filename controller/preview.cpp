/*
 * Turns preview moves into cues and runs them through the encoder and the model together. A
 * session keeps no slide number of its own: it reads the slide from the link's mirror, so each
 * step starts from where the last cue left the tray.
 */
#include "controller/preview.h"

#include <cstdio>

namespace lumora {

namespace {

CueRecord PreviewCue(CueType type, std::uint16_t target, std::uint8_t param) {
  CueRecord c = BlankCue();
  c.Type = static_cast<std::uint8_t>(type);
  c.Target = target;
  c.Param = param;
  return c;
}

void Run(PreviewContext& ctx, const CueRecord& c) {
  EncodeCue(ctx.Link, c);
  ApplyCue(ctx.Model, c, ctx.Clock);
}

}  // namespace

void ShowOnly(PreviewContext& ctx, int projector, int seconds) {
  const auto bit = static_cast<std::uint16_t>(1u << (projector & 15));
  // Taken before the first cue changes the mask. For projector 2 and mask 0x0003 this is 0xFFF8:
  // toggling gives 0xFFFB, and toggling all 16 then leaves 0x0004, projector 2 alone.
  const auto others = static_cast<std::uint16_t>(static_cast<std::uint16_t>(~ctx.Link.Mirror.LampMask) ^ bit);
  Run(ctx, PreviewCue(CueType::Altn, others, 16));
  // The rate counts half seconds, so 10 s becomes 20 and the 16 above is 8 s.
  Run(ctx, PreviewCue(CueType::Altn, 0xFFFF, static_cast<std::uint8_t>(seconds * 2)));
}

void SlideTo(PreviewContext& ctx, int projector, int slide) {
  Run(ctx,
      PreviewCue(CueType::Tray, static_cast<std::uint16_t>(1u << (projector & 15)), static_cast<std::uint8_t>(slide)));
}

std::string PreviewLabelText(int projector, int slide) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c %2.2d", 'A' + (projector & 15), slide);
  return buf;
}

void PreviewSession::Open(int projector) {
  projector_ = projector & 15;
  ShowOnly(ctx_, projector_, 0);
}

void PreviewSession::ChooseProjector(int projector, int seconds) {
  projector_ = projector & 15;
  ShowOnly(ctx_, projector_, seconds);
}

void PreviewSession::Plus() { SlideTo(ctx_, projector_, (Slide() + 1) % SlideRing); }
// Adding the ring size first avoids a negative remainder: from slide 0 of 81 this gives 80 % 81 =
// 80.
void PreviewSession::Minus() { SlideTo(ctx_, projector_, (Slide() + SlideRing - 1) % SlideRing); }

void PreviewSession::ChooseCell(int column, int row) {
  // Without this check column 9 would silently become the first cell of the next row.
  if (column < 0 || column > 8 || row < 0 || row > 8) return;
  SlideTo(ctx_, projector_, column + 9 * row);
}

PreviewTexts PreviewTextsFor(UiLanguage lang) {
  switch (lang) {
    case UiLanguage::German:
      return {"Dia rückwärts",    "Dia vorwärts",  "Zurück zu LUMORA", "Ok",
              "Projector wählen", "Überblendzeit", "Dia-Nr wählen"};
    case UiLanguage::Dutch:
      return {"Dia terug",       "Dia verder",       "Terug naar Lumora",
              "Einde",           "Projector kiezen", "Preview dissolve tijd",
              "Dianummer kiezen"};
    default:
      return {"Slide backward",   "Slide forward",         "Back to LUMORA",  "Ende",
              "Select Projector", "Preview Dissolve Rate", "Select Slide Nr."};
  }
}

}  // namespace lumora
