// Choosing the show's wave file (the speed button BtnWaveSelect and the
// File menu's WAVEDateiwhlen2): the open dialog, then the file is checked
// before anything changes, so that a file that cannot carry the data track
// leaves the previous choice in place.
#pragma once

#include <optional>
#include <string>

#include "base/ui_language.h"
#include "base/ui_services.h"
#include "playback/wave_player.h"

namespace lumora {

struct WaveChoice {
  bool PlayMode = false;
  UiLanguage Language = UiLanguage::English;
  FileDialogService& Dialogs;
  MessageBoxService& Messages;
  WavePlayer& Player;
  std::string& WaveFileName;  // the program's, also handed to the Toggler
};

// The request the open dialog gets: the title in the user's language, the
// filter of old first and every container the player reads after it.
FileDialogRequest WaveOpenDialogRequest(UiLanguage lang);

// BtnWaveSelectClick. Nothing in Play mode or when the dialog is cancelled.
// A file that cannot be read, or is not 16-bit PCM, stereo, 44100 Hz, is
// refused with an error box; WaveFileName and the player keep the previous
// file. Returns the new text of WaveNameBar (" " and the file name) when a
// file was taken.
std::optional<std::string> BtnWaveSelectClick(WaveChoice& c);
// The same for a path named some other way (no dialog; Play mode is not
// looked at).
std::optional<std::string> ChooseWaveFile(WaveChoice& c, const std::string& path);

}  // namespace lumora
