// lmrtool video: a show as the audience would see it, written as a video
// file, with its sound track when one is given: for archiving a show once
// the projectors are gone, or checking a dissolve before the performance.
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/durable_file.h"
#include "platform/locale_language.h"
#include "projection/video_module.h"
#include "tools/picture_input.h"
#include "tools/progress_bar.h"
#include "tools/subcommand.h"

namespace lumora::tool {
namespace {

// The video runs this long past the last cue when no end is given, so that
// the last fades can finish.
constexpr double TailSeconds = 3.0;

// Prints one line in the user's language and returns 2, so that RunVideo can return the call
// itself.
int Fail(UiLanguage lang, const std::string& de, const std::string& en, const std::string& nl) {
  std::cerr << "lmrtool video: " << PickText(lang, de.c_str(), en.c_str(), nl.c_str()) << "\n";
  return 2;
}

// A fresh temporary beside OUT, named as the durable save names its own, so
// that a later run removes the one a killed run left.
std::string TemporaryBeside(const std::string& out) {
  const std::filesystem::path p(out);
  // A bare file name has an empty parent path, which becomes ".". Staying in OUT's own directory
  // lets the final rename work, as it cannot cross file systems.
  const std::filesystem::path dir = p.parent_path().empty() ? std::filesystem::path(".") : p.parent_path();
  for (int n = 0;; ++n) {
    // For OUT v/show.mp4 and process 4711 the first try is v/.show.mp4.4711.0.tmp; n goes up until
    // a name is free.
    const std::filesystem::path tmp =
        dir / ("." + p.filename().string() + "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp");
    if (!PathExists(tmp.string())) return tmp.string();
  }
}

int RunVideo(const std::vector<std::string>& args) {
  const UiLanguage lang = UiLanguageFromEnvironment();
  PictureOptions options;
  std::vector<std::string> files;
  // An empty "to" means that no end was given, and the end is then taken from the last cue. "from"
  // has a value after the loop, since a time that fails to parse returns at once.
  std::optional<double> from = 0.0, to;
  std::string audio;
  int fps = 25;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--from" || a == "--to") {
      // The reference picks the variable the parsed time goes into, so both options share one
      // branch.
      std::optional<double>& t = a == "--from" ? from : to;
      if (!has_value || !(t = ParseShowSeconds(args[i + 1]))) {
        return Fail(lang, a + " braucht eine Zeit (M:SS.hh oder Sekunden)", a + " needs a time (M:SS.hh or seconds)",
                    a + " heeft een tijd nodig (M:SS.hh of seconden)");
      }
      ++i;
    } else if (a == "--fps") {
      const std::string v = has_value ? args[i + 1] : std::string{};
      // The length and digit tests must come before std::stoi, which would throw on other text.
      // "025" gives 25; "0" and "121" are refused by the range.
      if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos || std::stoi(v) < 1 ||
          std::stoi(v) > 120) {
        return Fail(lang, "--fps braucht 1 bis 120 Bilder je Sekunde", "--fps needs 1 to 120 frames a second",
                    "--fps heeft 1 tot 120 beelden per seconde nodig");
      }
      fps = std::stoi(v);
      ++i;
    } else if (a == "--audio") {
      // An empty path is refused because an empty audio string stands for "no sound track" further
      // down.
      if (!has_value || args[i + 1].empty()) {
        return Fail(lang, "--audio braucht einen Pfad", "--audio needs a path", "--audio heeft een pad nodig");
      }
      audio = args[++i];
    } else if (const PictureOption taken = TakePictureOption("video", lang, args, i, options);
               taken != PictureOption::NotMine) {
      if (taken == PictureOption::Bad) return 2;
    } else if (a.size() > 1 && a[0] == '-') {
      // Reached after this command's own options and the shared picture options have had their
      // turn, so what is left is known to neither.
      return Fail(lang, "unbekannte Option '" + a + "'", "unknown option '" + a + "'", "onbekende optie '" + a + "'");
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    return Fail(lang,
                "Aufruf: lmrtool video SHOW.LMR AUS [--size BxH] [--fps N] [--from ZEIT] [--to ZEIT] [--audio DATEI] "
                "[--slides ORDNER] [--layout DATEI]",
                "usage: lmrtool video SHOW.LMR OUT [--size WxH] [--fps N] [--from TIME] [--to TIME] [--audio FILE] "
                "[--slides DIR] [--layout FILE]",
                "gebruik: lmrtool video SHOW.LMR UIT [--size BxH] [--fps N] [--from TIJD] [--to TIJD] [--audio BESTAND] "
                "[--slides MAP] [--layout BESTAND]");
  }
  options.Show = files[0];
  const std::string& out = files[1];
  if (out == options.Show || (!audio.empty() && out == audio)) {
    return Fail(lang, "AUS darf keine der Eingaben sein", "OUT must not be one of the inputs",
                "UIT mag geen van de invoerbestanden zijn");
  }
  if (!audio.empty() && !PathExists(audio)) {
    return Fail(lang, "--audio: Datei " + audio + " nicht gefunden", "--audio: file " + audio + " not found",
                "--audio: bestand " + audio + " niet gevonden");
  }

  QuietQtNotes("video");
  auto maker = PictureMaker::Open("video", lang, options, true);
  if (!maker) return 2;
  // Needs the opened show: with the last cue at 60 s and no --to, the video ends at 63 s.
  const double end = to ? *to : maker->LastCueSeconds() + TailSeconds;
  // Also catches a --from that lies past the default end. It keeps the frame count below from
  // going negative.
  if (end <= *from) {
    return Fail(lang, "--to muss nach --from liegen", "--to must lie after --from", "--to moet na --from liggen");
  }

  // Leftovers go first, before a name for this run is chosen.
  RemoveStaleTemporaries(out);
  VideoSettings settings;
  // The encoder gets both names: the one it writes to ends in .tmp, so the ending that selects MP4
  // or MKV can be seen in OUT alone.
  settings.NamePath = out;
  settings.WritePath = TemporaryBeside(out);
  settings.Width = options.Width;
  settings.Height = options.Height;
  settings.Fps = fps;
  settings.AudioPath = audio;
  // The sound starts at show time 0, so with --from 10 its first ten seconds must be skipped to
  // stay in step with the pictures.
  settings.AudioFrom = *from;
  std::string error;
  std::unique_ptr<VideoEncoder> encoder = LoadVideoEncoder(LUMORA_MODULES_FROM_BIN, error);
  if (!encoder) {
    std::cerr << "lmrtool video: " << error << "\n";
    return 1;
  }
  VideoEncoder& writer = *encoder;
  if (!writer.Open(settings, error)) {
    // A failed Open may have left a partial file under the temporary name.
    std::remove(settings.WritePath.c_str());
    return Fail(lang, out + ": " + error, out + ": " + error, out + ": " + error);
  }

  // A part of a frame at the end counts as a whole one: 1.01 s at 25 frames a second is 25.25, so
  // 26 frames. The small amount taken off absorbs rounding: from 1.0 to 1.1 at 10 a second
  // computes to slightly over 1 and would otherwise give 2 frames.
  const auto frames = static_cast<std::int64_t>(std::ceil((end - *from) * fps - 1e-9));
  ProgressBar progress(isatty(STDERR_FILENO) != 0, 0, frames);
  // The pictures are drawn on a thread of their own, a few ahead of the
  // encoder, so that drawing and encoding overlap.
  constexpr std::size_t Ahead = 4;
  // Picture k lives in slot k % 4, so a slot may be drawn over once the encoder is done with the
  // picture four before.
  std::vector<RgbFrame> ring(Ahead);
  for (RgbFrame& f : ring) {
    f.Width = options.Width;
    f.Height = options.Height;
  }
  std::mutex mutex;
  std::condition_variable changed;
  // Counts of pictures finished on either side, guarded by the mutex together with stop. The two
  // waits keep encoded <= drawn <= encoded + 4.
  std::int64_t drawn = 0, encoded = 0;
  bool stop = false;
  std::thread painter([&] {
    for (std::int64_t k = 0; k < frames; ++k) {
      {
        std::unique_lock lock(mutex);
        // Picture 4 shares slot 0 with picture 0, so it waits until encoded reaches 1. The test of
        // stop lets a painter blocked on a full ring leave after an encoder error.
        changed.wait(lock, [&] { return stop || k - encoded < static_cast<std::int64_t>(Ahead); });
        if (stop) return;
      }
      // Drawn without the lock, or encoding could not overlap with it; the slot belongs to the
      // painter until drawn passes k. The time comes from the frame number, not from a running
      // sum, so rounding does not build up: from 10 s at 25 a second, frame 50 is at 12 s.
      maker->Draw(*from + static_cast<double>(k) / fps, ring[static_cast<std::size_t>(k) % Ahead]);
      std::lock_guard lock(mutex);
      drawn = k + 1;
      changed.notify_all();
    }
  });
  bool ok = true;
  for (std::int64_t k = 0; k < frames && ok; ++k) {
    {
      std::unique_lock lock(mutex);
      // Needs no test of stop, which this thread alone sets. It cannot wait forever on a full ring
      // either: encoded equals k here, so the painter is free to draw picture k.
      changed.wait(lock, [&] { return drawn > k; });
    }
    // Runs without the lock; the painter keeps off this slot until encoded passes k.
    ok = writer.AddFrame(ring[static_cast<std::size_t>(k) % Ahead], error);
    {
      std::lock_guard lock(mutex);
      // Gives the slot back. On failure stop is set under the same lock, so the painter sees both
      // changes together and does not draw another picture.
      encoded = k + 1;
      if (!ok) stop = true;
      changed.notify_all();
    }
    progress.At(k + 1);
  }
  // Must come before any return: the painter uses locals of this function, and destroying a
  // std::thread that is still joinable ends the program. After an error it finishes at most the
  // picture in hand.
  painter.join();
  progress.Done();
  if (ok) ok = writer.Finish(error);
  // The rename comes after Finish has succeeded, so OUT is replaced by a complete video or not at
  // all.
  if (ok && std::rename(settings.WritePath.c_str(), out.c_str()) != 0) {
    error = "cannot rename the finished file: " + SystemErrorText(errno);
    ok = false;
  }
  if (!ok) {
    // All failures from the encoding loop on end here, so the temporary is removed in one place.
    std::remove(settings.WritePath.c_str());
    std::cerr << "lmrtool video: " << out << ": " << error << "\n";
    return 1;
  }
  return 0;
}

// Links the command name to RunVideo, which is local to this file. The defaults in the text repeat
// values set in the code, such as fps = 25 and TailSeconds, and must change with them.
const Register Video({
    "video",
    "write a show as the audience sees it as a video file",
    "Usage: lmrtool video SHOW.LMR OUT [--size WxH] [--fps N] [--from TIME] [--to TIME]\n"
    "                     [--audio FILE] [--slides DIR] [--layout FILE]\n"
    "Writes the pictures of the show from --from to --to (default: 3 s after\n"
    "the last cue), drawn as lmrtool frame draws them, as a video: H.264 in\n"
    "MP4, or, when OUT ends in .mkv, FFV1 pictures and FLAC sound, both\n"
    "lossless (the sound's data track survives).\n"
    "  --size WxH      the picture's size in pixels, even (default 1280x720)\n"
    "  --fps N         frames a second, 1 to 120 (default 25)\n"
    "  --from TIME     the show time of the first frame (default 0)\n"
    "  --to TIME       the show time the video ends at\n"
    "  --audio FILE    the sound track (the show's wave file, or any file\n"
    "                  libsndfile reads), its start at show time 0\n"
    "  --slides DIR    the slide folder, as for lmrtool frame\n"
    "  --layout FILE   the screens, as for lmrtool frame\n"
    "TIME is M:SS.hh or seconds. A progress bar shows on a terminal. OUT is\n"
    "written under a hidden name beside it and renamed into place when done.\n"
    "Exit status: 0 written, 1 encoding or writing failed, 2 bad input; OUT is\n"
    "left as it was unless 0.\n",
    RunVideo,
});

}  // namespace
}  // namespace lumora::tool
