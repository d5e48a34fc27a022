// lmrtool render: what WAVE play hands to the sound device when Play starts
// at a cue, written to a file. It runs the program's own WAVE playback (the
// same start sequence, buffer handler and data track) into the file output,
// so a render can be checked or played on any machine.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "controller/emuctl_controller.h"
#include "controller/projector_model.h"
#include "platform/locale_language.h"
#include "playback/emuctl_frames.h"
#include "playback/wave_playback.h"
#include "playback/wave_texts.h"
#include "show/show_file.h"
#include "tools/progress_bar.h"
#include "tools/subcommand.h"

namespace lumora::tool {
namespace {

// Prints one line to stderr in the user's language and returns 2, the status for bad input, so
// that Run can end with the message and the status in a single return statement.
int Fail(UiLanguage lang, const std::string& de, const std::string& en, const std::string& nl) {
  std::cerr << "lmrtool render: " << PickText(lang, de.c_str(), en.c_str(), nl.c_str()) << "\n";
  return 2;
}

// Accepts one to six plain digits; empty text, a sign, a blank or a seventh digit give nullopt.
// The length limit keeps std::stoul from throwing on a number out of its range: "12" gives 12,
// "-1" and "1234567" give nullopt. Whether the show has such a cue is checked later, in Run.
std::optional<unsigned long> Number(const std::string& text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::stoul(text);
}

int Run(const std::vector<std::string>& args) {
  const UiLanguage lang = UiLanguageFromEnvironment();
  std::vector<std::string> positional;
  // Holds a value whenever the loop runs to its end, because a --cue that fails to parse returns
  // at once. The code below relies on that when it uses *cue unchecked.
  std::optional<unsigned long> cue = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cue") {
      if (i + 1 >= args.size() || !(cue = Number(args[i + 1]))) {
        return Fail(lang, "--cue braucht eine Cue-Nummer", "--cue needs a cue number",
                    "--cue heeft een cue-nummer nodig");
      }
      ++i;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      // A lone "-" has size 1, so it does not come here but counts as a positional argument.
      return Fail(lang, "unbekannte Option '" + args[i] + "'", "unknown option '" + args[i] + "'",
                  "onbekende optie '" + args[i] + "'");
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 3) {
    return Fail(lang, "Aufruf: lmrtool render SHOW.LMR IN.WAV OUT.WAV [--cue N]",
                "usage: lmrtool render SHOW.LMR IN.WAV OUT.WAV [--cue N]",
                "gebruik: lmrtool render SHOW.LMR IN.WAV OUT.WAV [--cue N]");
  }
  const std::string& showPath = positional[0];
  const std::string& inPath = positional[1];
  const std::string& outPath = positional[2];

  CueTable table;
  ShowDocument doc;
  // LoadFile is given no path of its own, so the document must carry it before the call.
  doc.CurrentFileName = showPath;
  if (!LoadFile(doc, table)) {
    return Fail(lang, "'" + showPath + "' ist keine Show-Datei", "'" + showPath + "' is not a show file",
                "'" + showPath + "' is geen showbestand");
  }
  // A number equal to the count passes: it names the record after the last cue, which the span
  // below includes. The test must stay ahead of the cast to 16 bits, where 70000 would turn into
  // 4464.
  if (*cue > table.CueCount()) {
    const std::string n = std::to_string(table.CueCount());
    return Fail(lang, "--cue: die Show hat " + n + " Cues", "--cue: the show has " + n + " cues",
                "--cue: de show heeft " + n + " cues");
  }

  // Work the player passes to this function runs at once, inside the call, as there is no event
  // loop here to queue it on.
  WavePlayer player([](std::function<void()> f) { f(); });
  std::string reason;
  if (!player.OpenFile(inPath, reason)) {
    std::cerr << "lmrtool render: " << ErrorReadingWaveFile << ": " << inPath << " (" << reason << ")\n";
    return 2;
  }
  const WaveFileFormat format = player.File().Format();
  if (!format.Playable()) {
    std::cerr << "lmrtool render: " << WaveFormatRefusedText(lang, inPath, format) << "\n";
    return 2;
  }
  if (outPath == inPath) {
    return Fail(lang, "OUT darf nicht IN sein", "OUT must not be IN", "OUT mag niet IN zijn");
  }

  // What Play in WAVE mode does at cue n: the model replayed to it, the start
  // sequence into the software controller, the wave started at the cue.
  const auto n = static_cast<std::uint16_t>(*cue);
  // One record more than there are cues: with 3 cues the span covers indices 0 to 3, so n ==
  // CueCount() still lies inside it.
  const std::span<const CueRecord> records(&table[0], static_cast<std::size_t>(table.CueCount()) + 1);
  ProjectorModel model;
  ReplayTo(model, records, table.CueCount(), n);
  SoftwareStream stream;
  EmuctlController controller;
  EmuctlFrames frames;
  // The last argument is what turns playback into a render: it supplies a file output. The lambda
  // keeps a reference to outPath, which refers into positional and so lives until Run returns.
  WavePlayback playback(player, stream, controller, frames, table,
                        [&outPath](WaveOutputFailure&) { return MakeFileWaveOutput(outPath); });
  StartSoftwarePlay(stream, controller, model, playback, n);
  // The start call's result is not returned but read from the playback: when no wave is playing,
  // LastFailure() gives the reason.
  if (!playback.WavePlaying()) {
    std::cerr << "lmrtool render: " << WaveOutputFailedText(lang, playback.LastFailure()) << "\n";
    return 2;
  }
  // Multiplied before dividing, since this is integer arithmetic: 66150 frames at 44100 Hz give
  // 1500 ms, while dividing first would give 1000.
  const std::int64_t endMs = format.Frames * 1000 / format.Rate;
  // Built after the start, so that the bar begins at the player's position then and spans the
  // rendered part, not the whole file.
  ProgressBar progress(isatty(STDERR_FILENO) != 0, player.PositionMs(), endMs);
  WaveOutputFailure failure;
  const bool ok = player.RunToEnd(failure, [&](std::int64_t ms) { progress.At(ms); });
  progress.Done();
  if (!ok) {
    std::cerr << "lmrtool render: " << WaveOutputFailedText(lang, failure) << "\n";
    return 1;
  }
  return 0;
}

// Constructed during static initialization; this object is how Run, local to this file, is reached
// from outside. The text promises exit statuses, so change it together with Run's return values.
const Register Render({
    "render",
    "write what WAVE play sends to the sound device",
    "Usage: lmrtool render SHOW.LMR IN.WAV OUT.WAV [--cue N]\n"
    "Writes what WAVE play hands to the sound device when Play starts at cue N\n"
    "(default 0): the sound of IN from the time of cue N to its end, every full\n"
    "50 ms buffer carrying its data-track frame in bit 0 of the left samples,\n"
    "the last shorter buffer unchanged. IN must be 16-bit PCM, stereo,\n"
    "44100 Hz (WAV, AIFF, FLAC, ...). OUT is a WAV file, or FLAC when its name\n"
    "ends in .flac; it is written beside and renamed into place at the end.\n"
    "  --cue N   start at cue N (0 = the first cue)\n"
    "Exit status: 0 written, 1 writing failed, 2 bad input.\n",
    Run,
});

}  // namespace
}  // namespace lumora::tool
