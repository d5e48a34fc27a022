// The main window's placement in lumora.ini, section "MainForm", with the
// keys the program has always used. Positions are pixels on the desktop;
// the "normal" rectangle is left, top, right, bottom of the window when it
// is neither minimised nor maximised.
#pragma once

#include <QString>

namespace lumora {

struct WindowPlacement {
  int Flags = 0;
  int ShowCmd = 1;  // 1 normal, 2 minimised, 3 maximised
  int MinPosX = 0, MinPosY = 0;
  int MaxPosX = 0, MaxPosY = 0;
  int NormPosL = 0, NormPosT = 0, NormPosR = 0, NormPosB = 0;

  // Applied at start only when this holds.
  bool Valid() const { return NormPosL < NormPosR; }
};

// Missing keys read as 0, PlaceShowCmd as 1.
WindowPlacement ReadWindowPlacement(const QString& iniPath, const QString& section);

// Returns false with the reason when the file cannot be written.
bool WriteWindowPlacement(const QString& iniPath, const QString& section, const WindowPlacement& p, QString* reason);

}  // namespace lumora
