/*
 * Lets the user pick a wave file and hands it to the player. The button's path asks the dialog and
 * then joins ChooseWaveFile, which a path given directly enters at once. There a separate WaveFile
 * tests the file, the player opens it, and only then is the new name stored.
 */
#include "playback/wave_choice.h"

#include "playback/wave_texts.h"

namespace lumora {

FileDialogRequest WaveOpenDialogRequest(UiLanguage lang) {
  FileDialogRequest req;
  req.title = WaveOpenDialogTitle(lang);
  req.defaultExtension = WaveDefaultExtension;
  req.filter = std::string(WaveOpenFilter) + "|" +
               PickText(lang, "Klangdateien(*.WAV;*.AIF;*.AIFF;*.FLAC)", "Sound files(*.WAV;*.AIF;*.AIFF;*.FLAC)",
                        "Geluidsbestanden(*.WAV;*.AIF;*.AIFF;*.FLAC)") +
               "|*.WAV;*.AIF;*.AIFF;*.FLAC";
  req.mustExist = true;
  return req;
}

std::optional<std::string> BtnWaveSelectClick(WaveChoice& c) {
  if (c.PlayMode) return std::nullopt;
  const std::string path = c.Dialogs.OpenFile(WaveOpenDialogRequest(c.Language));
  if (path.empty()) return std::nullopt;
  return ChooseWaveFile(c, path);
}

std::optional<std::string> ChooseWaveFile(WaveChoice& c, const std::string& path) {
  // "/shows/a.wav" gives "a.wav"; a path without a slash is taken whole.
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

  // Looked at on its own first: the player keeps the previous file until
  // this one is known to be usable.
  WaveFile probe;
  std::string reason;
  if (!probe.Open(path, reason)) {
    c.Messages.ShowMessage(MsgKind::Error, MsgButtons::Ok,
                           std::string(ErrorReadingWaveFile) + "\r" + name + ": " + reason);
    return std::nullopt;
  }
  if (!probe.Format().Playable()) {
    c.Messages.ShowMessage(MsgKind::Error, MsgButtons::Ok, WaveFormatRefusedText(c.Language, name, probe.Format()));
    return std::nullopt;
  }
  probe.Close();
  // The player opens the file anew, so this can fail even after a good probe; WaveFileName then
  // stays as it was.
  if (!c.Player.OpenFile(path, reason)) {
    c.Messages.ShowMessage(MsgKind::Error, MsgButtons::Ok,
                           std::string(ErrorReadingWaveFile) + "\r" + name + ": " + reason);
    return std::nullopt;
  }
  c.WaveFileName = path;
  return " " + name;
}

}  // namespace lumora
