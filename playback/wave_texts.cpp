/*
 * Builds the sentences shown when a wave file is refused, an output fails or a sink changes the
 * samples. Each is put together from fixed pieces chosen by language and the details passed in;
 * nothing is displayed or decided here. PickText takes German, English and Dutch in that order,
 * and since all three are plain strings, a swapped pair would still compile.
 */
#include "playback/wave_texts.h"

namespace lumora {

const char* WaveOpenDialogTitle(UiLanguage lang) {
  return PickText(lang, "Wave-Datei auswählen", "Open wave File", "Wave file kiezen");
}

// Only words the refusal; leaving the file unused is up to the caller. The format's description is
// asked for in the same language, because it lands in the middle of the sentence.
std::string WaveFormatRefusedText(UiLanguage lang, const std::string& fileName, const WaveFileFormat& format) {
  const std::string what = DescribeWaveFormat(lang, format);
  return std::string(PickText(lang, "Die Datei ", "The file ", "Het bestand ")) + fileName +
         PickText(lang, " ist ", " is ", " is ") + what +
         PickText(lang, ". Lumora spielt nur 16-Bit-PCM, stereo, 44100 Hz; die Datei wird nicht verwendet.",
                  ". Lumora plays only 16-bit PCM, stereo, 44100 Hz; the file is not used.",
                  ". Lumora speelt alleen 16-bit PCM, stereo, 44100 Hz; het bestand wordt niet gebruikt.");
}

std::string WaveOutputFailedText(UiLanguage lang, const WaveOutputFailure& failure) {
  std::string why;
  switch (failure.Error) {
    case WaveOutputError::NoServer:
      why = PickText(lang, "kein Sound-Server erreichbar", "no sound server answers", "geen geluidsserver bereikbaar");
      break;
    case WaveOutputError::DeviceMissing:
      why = PickText(lang, "Audiogerät nicht gefunden", "sound device not found", "geluidsapparaat niet gevonden");
      break;
    case WaveOutputError::DeviceBusy:
      why = PickText(lang, "Audiogerät belegt", "sound device busy", "geluidsapparaat bezet");
      break;
    case WaveOutputError::FormatRefused:
      why = PickText(lang, "Audiogerät nimmt 16 Bit stereo 44100 Hz nicht unverändert an",
                     "sound device does not take 16-bit stereo 44100 Hz unchanged",
                     "geluidsapparaat neemt 16-bit stereo 44100 Hz niet ongewijzigd aan");
      break;
    case WaveOutputError::WriteFailed:
      why = PickText(lang, "Schreiben fehlgeschlagen", "writing failed", "schrijven mislukt");
      break;
    // Also what WavePlayback reports when its factory returns no output and no reason.
    case WaveOutputError::BadSetting:
      why = PickText(lang, "unbekannte Einstellung [Wave] Output", "unknown setting [Wave] Output",
                     "onbekende instelling [Wave] Output");
      break;
    // Covers a file that could not be positioned as well as one that is not open.
    case WaveOutputError::NoWaveFile:
      why = PickText(lang, "keine Wave-Datei gewählt", "no wave file chosen", "geen wave file gekozen");
      break;
    // Leaves the reason empty, so the text would stop after "No sound: "; call this for real
    // failures.
    case WaveOutputError::None: break;
  }
  std::string text = PickText(lang, "Kein Ton: ", "No sound: ", "Geen geluid: ") + why;
  // DeviceBusy with the detail "front" reads "No sound: sound device busy (front)".
  if (!failure.Detail.empty()) text += " (" + failure.Detail + ")";
  return text;
}

// Meant for a sink already known to alter the sound: one that passes all three tests would get
// empty brackets. A sink at 48000 Hz that is not 16-bit gives "48000 Hz, not 16-bit" inside them.
std::string SinkNotExactText(UiLanguage lang, const SinkReport& sink) {
  std::string what;
  auto add = [&what](const std::string& part) {
    if (!what.empty()) what += ", ";
    what += part;
  };
  if (sink.Rate != 44100) add(std::to_string(sink.Rate) + " Hz");
  if (!sink.Signed16) add(PickText(lang, "nicht 16 Bit", "not 16-bit", "niet 16-bit"));
  if (!sink.FullVolume) add(PickText(lang, "Lautstärke nicht 100 %", "volume not 100 %", "volume niet 100 %"));
  return PickText(lang, "Datenspur wird verändert: Ausgabe ", "Data track will be altered: output ",
                  "Datasporen worden veranderd: uitvoer ") +
         sink.Name + " (" + what + ")";
}

}  // namespace lumora
