/*
 * Turns a list of arguments into an Lmr32Options and builds the texts for the console in German,
 * English or Dutch. Parsing stops at the first wrong argument and leaves the reason in the error
 * field, which Lmr32UsageErrorText can wrap for printing. AsksForHelpOrVersion and HasDisplay are
 * plain tests on values handed in, so they can run before any window exists. The functions here
 * neither print nor end the program; the caller acts on what they return.
 */
#include "shell/command_line.h"

#include "show/clock_source.h"
#include "timecode/timecode_settings.h"

namespace lumora {

// Reads the list once from left to right; an option with a value moves i on, so that the value is
// not read as an argument of its own. Thus {"--wave", "a.wav", "b.lmr"} gives waveFile "a.wav" and
// one show, "b.lmr". An option given twice keeps its last value. After an error the rest of the
// list is unread, so the other fields may be incomplete.
Lmr32Options ParseLmr32Arguments(const std::vector<std::string>& args) {
  Lmr32Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--dump-grid") {
      o.dumpGrid = true;
    } else if (a == "--grab") {
      // Only the presence of a value is checked, so a file name may begin with '-'.
      if (i + 1 >= args.size()) {
        o.error = "--grab needs a FILE";
        return o;
      }
      o.grabFile = args[++i];
    } else if (a == "--grab-after") {
      // A missing value becomes an empty string and so meets the same error as a wrong one; the
      // options below use the same form.
      const std::string v = i + 1 < args.size() ? args[++i] : "";
      // Digits only and at most seven of them: the largest value, 9999999, fits an int, so
      // std::stoi cannot throw. "0" and "0000800" pass, "-5" and "1.5" do not.
      if (v.empty() || v.size() > 7 || v.find_first_not_of("0123456789") != std::string::npos) {
        o.error = "--grab-after needs milliseconds";
        return o;
      }
      o.grabAfterMs = std::stoi(v);
    } else if (a == "--play") {
      o.play = true;
    } else if (a == "--clock") {
      // The names must match exactly, in lower case. Without this option clockSource stays -1, the
      // configured source.
      const std::string v = i + 1 < args.size() ? args[++i] : "";
      if (v == "int") {
        o.clockSource = ClockSourceTcInt;
      } else if (v == "ext") {
        o.clockSource = ClockSourceTcExt;
      } else if (v == "wave") {
        o.clockSource = ClockSourceWave;
      } else if (v == "cadenz") {
        o.clockSource = ClockSourceCadenz;
      } else {
        o.error = "--clock takes int, ext, wave or cadenz";
        return o;
      }
    } else if (a == "--controller") {
      const std::string v = i + 1 < args.size() ? args[++i] : "";
      // "none" is the only value taken; a missing one fails here too, being empty.
      if (v != "none") {
        o.error = "--controller takes none";
        return o;
      }
      o.noController = true;
    } else if (a == "--projection") {
      o.projection = true;
    } else if (a == "--wave") {
      if (i + 1 >= args.size()) {
        o.error = "--wave needs a FILE";
        return o;
      }
      o.waveFile = args[++i];
    } else if (a == "--ltc") {
      const std::string v = i + 1 < args.size() ? args[++i] : "";
      if (!ValidLtcDevice(v, false)) {
        o.error = "--ltc takes pulse[:SOURCE], alsa:DEVICE or file:PATH";
        return o;
      }
      o.ltcDevice = v;
    } else if (a == "--ltc-offset") {
      const std::string v = i + 1 < args.size() ? args[++i] : "";
      // The label is parsed only to test it. The text itself is stored, so whoever uses ltcOffset
      // has to parse it again.
      if (!ParseLtcLabel(v)) {
        o.error = "--ltc-offset needs a timecode HH:MM:SS:FF";
        return o;
      }
      o.ltcOffset = v;
    } else if (a == "--") {
      // Everything after "--" is a show, even "-x.lmr" or "--help". The loop shares i with the
      // outer one and runs it to the end, so parsing finishes here as well.
      for (++i; i < args.size(); ++i) o.shows.push_back(args[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      // Options match as whole words, so "--grab=a.png" also lands here. A lone "-" is too short
      // for this test and counts as a show name.
      o.error = "unknown option '" + a + "'";
      return o;
    } else {
      o.shows.push_back(a);
    }
  }
  // This can be checked only after the loop, because the show may follow the option anywhere in
  // the list. Help or version lifts the demand: {"--dump-grid"} is an error, {"--dump-grid",
  // "--help"} is not.
  if (o.dumpGrid && o.shows.empty() && !o.help && !o.version) o.error = "--dump-grid needs a SHOW";
  return o;
}

// Compares whole words without parsing, so options of Qt still in the list do no harm:
// {"-platform", "offscreen", "--help"} gives true. The search ends at "--", as the parser takes
// what follows for show names.
bool AsksForHelpOrVersion(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--help" || a == "-h" || a == "--version") return true;
  }
  return false;
}

// The three texts describe the same options and have to change together with the parser. The 800
// in each repeats the default of grabAfterMs by hand.
std::string Lmr32HelpText(UiLanguage lang) {
  // The order is German, English, Dutch. The German literal is broken after \xC3\xB6 because a hex
  // escape takes in every hex digit that follows, and the "ff" of the next piece would be read as
  // part of it.
  return PickText(lang,
                  "Aufruf: lmr32 [SHOW.LMR]\n"
                  "Lumora programmiert und f\xC3\xBChrt Multivisions-Diashows vor. Eine genannte Show\n"
                  "wird beim Start geladen. L\xC3\xA4uft Lumora schon, kommt das laufende Fenster nach vorn\n"
                  "und \xC3\xB6"
                  "ffnet die genannte Show (nach der Frage nach ungesicherten \xC3\x84nderungen).\n"
                  "\n"
                  "  --dump-grid SHOW    die Texte des Rasters wie `lmrtool dump` ausgeben und enden\n"
                  "  --grab DATEI [SHOW] ein Bild des Hauptfensters (und des offenen Projektionsfensters)\n"
                  "                      in DATEI (PNG) sichern und enden\n"
                  "  --grab-after MS     das Bild MS Millisekunden nach dem Start aufnehmen (800)\n"
                  "  --play              die Projektoren aktiv schalten und nach dem Start abspielen\n"
                  "  --wave DATEI        die WAVE-Datei dieses Laufs, wie im Menü Datei gewählt\n"
                  "  --controller none   Probe ohne Steuergerät: die Befehle werden gezählt und verworfen\n"
                  "  --projection        das Projektionsfenster beim Start öffnen\n"
                  "  --clock int|ext|wave|cadenz  Taktquelle dieses Laufs (TC int, TC ext, WAVE, cadenz AV),\n"
                  "                      nicht gespeichert\n"
                  "  --ltc GERÄT         TC ext folgt in diesem Lauf LTC von GERÄT (pulse[:QUELLE],\n"
                  "                      alsa:GERÄT, file:PFAD), mit Autoplay; nicht gespeichert\n"
                  "  --ltc-offset TC     die LTC-Zeit, die Showzeit 0:00.00 ist (HH:MM:SS:FF)\n"
                  "  --help              diesen Text zeigen und enden\n"
                  "  --version           die Version zeigen und enden\n"
                  "\n"
                  "Endstatus: 0 gut, 1 Fehler (keine Anzeige, Show nicht lesbar), 2 falscher Aufruf.\n",
                  "Usage: lmr32 [SHOW.LMR]\n"
                  "Lumora programs and runs multivision slide shows. A show named is loaded at\n"
                  "start. When Lumora runs already, its window comes to the front instead and opens\n"
                  "the show named there (after asking about unsaved changes).\n"
                  "\n"
                  "  --dump-grid SHOW    print the grid's texts as `lmrtool dump` does and end\n"
                  "  --grab FILE [SHOW]  save a picture of the main window (and of the projection window\n"
                  "                      when open) to FILE (PNG) and end\n"
                  "  --grab-after MS     take that picture MS milliseconds after the start (800)\n"
                  "  --play              switch the projectors active and play once started\n"
                  "  --wave FILE         the wave file of this run, as if chosen in the File menu\n"
                  "  --controller none   rehearse without a show controller: the commands are counted\n"
                  "                      and dropped\n"
                  "  --projection        open the projection window at start\n"
                  "  --clock int|ext|wave|cadenz  the clock source of this run (TC int, TC ext, WAVE,\n"
                  "                      cadenz AV), not saved\n"
                  "  --ltc DEVICE        in this run TC ext follows LTC from DEVICE (pulse[:SOURCE],\n"
                  "                      alsa:DEVICE, file:PATH), with autoplay; not saved\n"
                  "  --ltc-offset TC     the LTC time that is show time 0:00.00 (HH:MM:SS:FF)\n"
                  "  --help              show this text and end\n"
                  "  --version           show the version and end\n"
                  "\n"
                  "Exit status: 0 fine, 1 trouble (no display, show unreadable), 2 wrong usage.\n",
                  "Gebruik: lmr32 [SHOW.LMR]\n"
                  "Lumora programmeert en speelt multivisie-diashows. Een genoemde show wordt bij\n"
                  "de start geladen. Draait Lumora al, dan komt dat venster naar voren en opent het\n"
                  "de genoemde show (na de vraag over niet-opgeslagen wijzigingen).\n"
                  "\n"
                  "  --dump-grid SHOW    de teksten van het raster tonen zoals `lmrtool dump` en stoppen\n"
                  "  --grab BESTAND [SHOW] een beeld van het hoofdvenster (en van het open projectievenster)\n"
                  "                      in BESTAND (PNG) opslaan en stoppen\n"
                  "  --grab-after MS     dat beeld MS milliseconden na de start maken (800)\n"
                  "  --play              de projectoren actief schakelen en na de start afspelen\n"
                  "  --wave BESTAND      het WAVE-bestand van deze run, als gekozen in het menu Bestand\n"
                  "  --controller none   repeteren zonder besturing: de opdrachten worden geteld en\n"
                  "                      weggegooid\n"
                  "  --projection        het projectievenster bij de start openen\n"
                  "  --clock int|ext|wave|cadenz  de klokbron van deze run (TC int, TC ext, WAVE, cadenz AV),\n"
                  "                      niet opgeslagen\n"
                  "  --ltc APPARAAT      TC ext volgt in deze run LTC van APPARAAT (pulse[:BRON],\n"
                  "                      alsa:APPARAAT, file:PAD), met autoplay; niet opgeslagen\n"
                  "  --ltc-offset TC     de LTC-tijd die showtijd 0:00.00 is (HH:MM:SS:FF)\n"
                  "  --help              deze tekst tonen en stoppen\n"
                  "  --version           de versie tonen en stoppen\n"
                  "\n"
                  "Eindstatus: 0 goed, 1 fout (geen beeldscherm, show onleesbaar), 2 verkeerd gebruik.\n");
}

// The version must not be null, as it is appended as a C string.
std::string Lmr32VersionText(const char* version) { return std::string("lmr32 (Lumora) ") + version + "\n"; }

// The error comes without a full stop, because the translated ending begins with one: "--grab
// needs a FILE" becomes "lmr32: --grab needs a FILE. Try 'lmr32 --help'." The error itself stays
// English in every language.
std::string Lmr32UsageErrorText(UiLanguage lang, const std::string& error) {
  return "lmr32: " + error +
         PickText(lang, ". Mehr mit 'lmr32 --help'.\n", ". Try 'lmr32 --help'.\n", ". Zie 'lmr32 --help'.\n");
}

// With no platform named, either variable is enough. Otherwise the list is walked in order and the
// first entry that could work decides: "wayland;xcb" with only DISPLAY set fails on wayland, goes
// on, and gives true at xcb.
bool HasDisplay(const std::string& platform, const char* display, const char* wayland) {
  const bool x11 = display != nullptr && *display != '\0';
  const bool wl = wayland != nullptr && *wayland != '\0';
  if (platform.empty()) return x11 || wl;
  std::size_t start = 0;
  // The last entry sets end to the size, so start becomes size + 1 and the loop stops. A list
  // ending in ';' gives one more round with an empty name, which is passed over.
  while (start <= platform.size()) {
    std::size_t end = platform.find(';', start);
    if (end == std::string::npos) end = platform.size();
    std::string name = platform.substr(start, end - start);
    // Without a colon find gives npos, and substr then keeps the whole name.
    name = name.substr(0, name.find(':'));  // "vnc:size=..." takes options
    if (name == "xcb") {
      if (x11) return true;
    } else if (name.rfind("wayland", 0) == 0) {
      if (wl) return true;
    } else if (!name.empty()) {
      return true;  // offscreen, minimal, vnc, eglfs, linuxfb: no display server needed
    }
    start = end + 1;
  }
  // Reached when each entry was empty or needed a display server whose variable is not set.
  return false;
}

// Each text is split in the source but holds a single newline, at its end, so it prints as one
// line.
std::string NoDisplayText(UiLanguage lang) {
  return PickText(lang,
                  "lmr32: keine Anzeige: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt (auf einem Desktop oder "
                  "mit xvfb-run starten).\n",
                  "lmr32: no display: neither DISPLAY nor WAYLAND_DISPLAY is set (start it on a desktop, or under "
                  "xvfb-run).\n",
                  "lmr32: geen beeldscherm: DISPLAY noch WAYLAND_DISPLAY is ingesteld (start het op een bureaublad "
                  "of met xvfb-run).\n");
}

}  // namespace lumora
