// lmrtool ltc: an LTC track as a sound file, for a workstation's timeline
// or to feed a show that follows LTC. Mono 16-bit WAV.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/locale_language.h"
#include "timecode/ltc_encoder.h"
#include "tools/subcommand.h"

namespace lumora::tool {
namespace {

// Generates a run of LTC frames and writes it as a mono 16-bit WAV file. The options are collected
// as text first and interpreted afterwards, the frame rate before the start label, because the
// label is read at that rate. The encoder then turns the first frame number and a frame count into
// float samples, which libsndfile converts while writing. Bad arguments end with status 2 before
// the output is opened; trouble with the file itself ends with 1.
const char* const Usage =
    "Usage: lmrtool ltc OUT.wav --from TC --length TIME [--fps N] [--rate R]\n"
    "\n"
    "Writes LTC timecode as a mono 16-bit WAV file.\n"
    "\n"
    "  --from TC      the label of the first frame, HH:MM:SS:FF\n"
    "  --length TIME  how long: seconds (SSSSS.hh) or M:SS.hh\n"
    "  --fps N        24, 25 (the default), 29.97df or 30\n"
    "  --rate R       sample rate in Hz, 8000 to 192000 (default 48000)\n";

int Fail(UiLanguage lang, const std::string& de, const std::string& en, const std::string& nl) {
  std::cerr << "lmrtool ltc: " << PickText(lang, de.c_str(), en.c_str(), nl.c_str()) << "\n";
  return 2;
}

// Milliseconds of "SSSSS.hh" or "M:SS.hh".
std::optional<std::int64_t> ParseLength(const std::string& text) {
  std::int64_t minutes = 0, seconds = 0, hundredths = 0;
  std::string_view s = text;
  auto number = [](std::string_view digits, std::int64_t& out) {
    // Seven digits at most keep the later arithmetic far inside 64 bits: 9999999 minutes are about
    // 6e11 ms. As only digits pass, signs and blanks are refused too.
    if (digits.empty() || digits.size() > 7) return false;
    out = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return true;
  };
  if (auto dot = s.find('.'); dot != std::string_view::npos) {
    const std::string_view frac = s.substr(dot + 1);
    // The fraction is cut off first, so the rest is plain seconds or M:SS. A dot with nothing
    // after it fails, because number refuses empty text.
    if (frac.size() > 2 || !number(frac, hundredths)) return std::nullopt;
    // A single digit means tenths: "1.5" gives 50 hundredths and so 1500 ms.
    if (frac.size() == 1) hundredths *= 10;
    s = s.substr(0, dot);
  }
  if (auto colon = s.find(':'); colon != std::string_view::npos) {
    const std::string_view sec = s.substr(colon + 1);
    // After a colon the seconds need exactly two digits and stay below 60, so "1:05" passes while
    // "1:5" and "1:75" do not. Without a colon, 75 is a valid number of seconds.
    if (!number(s.substr(0, colon), minutes) || sec.size() != 2 || !number(sec, seconds) || seconds > 59) {
      return std::nullopt;
    }
  } else if (!number(s, seconds)) {
    return std::nullopt;
  }
  // "1:05.5" arrives as 1 minute, 5 seconds and 50 hundredths: 65 * 1000 + 50 * 10 = 65500 ms.
  return (minutes * 60 + seconds) * 1000 + hundredths * 10;
}

int Run(const std::vector<std::string>& args) {
  const UiLanguage lang = UiLanguageFromEnvironment();
  std::string out, from, length, fps_text = "25", rate_text = "48000";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the value, so the loop does not look at it again as an argument. At the end of
    // the line it returns false, which leads to the usage text.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    bool ok = true;
    if (a == "--from") {
      ok = value(from);
    } else if (a == "--length") {
      ok = value(length);
    } else if (a == "--fps") {
      ok = value(fps_text);
    } else if (a == "--rate") {
      ok = value(rate_text);
    } else if (!a.empty() && a[0] != '-' && out.empty()) {
      // Only the first plain argument is the output; a second one falls through to the usage text.
      out = a;
    } else {
      ok = false;
    }
    if (!ok) {
      return Fail(lang, "Aufruf: lmrtool ltc AUS.wav --from TC --length ZEIT [--fps N] [--rate R]",
                  "usage: lmrtool ltc OUT.wav --from TC --length TIME [--fps N] [--rate R]",
                  "gebruik: lmrtool ltc UIT.wav --from TC --length TIJD [--fps N] [--rate R]");
    }
  }
  // An option given with an empty value counts as missing here.
  if (out.empty() || from.empty() || length.empty()) {
    return Fail(lang, "AUS.wav, --from und --length werden gebraucht", "OUT.wav, --from and --length are needed",
                "UIT.wav, --from en --length zijn nodig");
  }
  const auto fps = ParseLtcFps(fps_text);
  // A rate to be detected makes sense only when reading timecode; writing needs a definite one.
  if (!fps || fps->Auto) {
    return Fail(lang, "--fps: 24, 25, 29.97df oder 30, nicht " + fps_text,
                "--fps: 24, 25, 29.97df or 30, not " + fps_text, "--fps: 24, 25, 29.97df of 30, niet " + fps_text);
  }
  const auto label = ParseLtcLabel(from, fps->Rate);
  if (!label) {
    return Fail(lang, "--from: kein Zeitcode bei " + fps_text + " fps: " + from,
                "--from: not a timecode at " + fps_text + " fps: " + from,
                "--from: geen tijdcode bij " + fps_text + " fps: " + from);
  }
  const auto length_ms = ParseLength(length);
  if (!length_ms || *length_ms <= 0) {
    return Fail(lang, "--length: keine Dauer: " + length, "--length: not a length: " + length,
                "--length: geen duur: " + length);
  }
  // The length and digit checks come before std::stol, which would throw on text without a number
  // or out of range. Refused text becomes 0, which the range check below turns into the error
  // message.
  const bool rate_digits = !rate_text.empty() && rate_text.size() <= 6 &&
                          rate_text.find_first_not_of("0123456789") == std::string::npos;
  const long rate = rate_digits ? std::stol(rate_text) : 0;
  if (rate < 8000 || rate > 192000) {
    return Fail(lang, "--rate: 8000 bis 192000 Hz, nicht " + rate_text, "--rate: 8000 to 192000 Hz, not " + rate_text,
                "--rate: 8000 tot 192000 Hz, niet " + rate_text);
  }

  LtcEncoder encoder(static_cast<double>(rate), fps->Rate);
  // Rounds up to whole frames, so the track is not shorter than asked: at 25 frames per second,
  // 1000 ms give 25 frames and 1010 ms (25.25) give 26. The small subtraction keeps a
  // floating-point result just above a whole number from adding a frame.
  const auto frames = static_cast<std::int64_t>(
      std::ceil(static_cast<double>(*length_ms) * LtcFramesPerSecond(fps->Rate) / 1000.0 - 1e-9));
  const std::vector<float> samples = EncodeLtcRuns(encoder, {{LtcFrameNumber(*label, fps->Rate), frames}});

  // For writing, libsndfile takes the rate, channel count and format from this struct, so they
  // must be set before sf_open; the other fields stay zero.
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(out.c_str(), SFM_WRITE, &info);
  if (!file) {
    // There is no handle after a failed open, and with a null one libsndfile gives the error of
    // that open.
    std::cerr << "lmrtool ltc: " << out << ": " << sf_strerror(nullptr) << "\n";
    return 1;
  }
  // The count is in sample frames, which equals the number of samples only because the file has
  // one channel.
  const auto written = sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  const bool ok = written == static_cast<sf_count_t>(samples.size()) && sf_close(file) == 0;
  if (!ok) {
    std::cerr << "lmrtool ltc: " << out << ": " << PickText(lang, "Schreiben fehlgeschlagen", "writing failed",
                                                             "schrijven mislukt")
              << "\n";
    // The error_code form does not throw, and its result is ignored: the failed write has already
    // been reported and decides the status.
    std::error_code ec;
    std::filesystem::remove(out, ec);
    return 1;
  }
  return 0;
}

const Register LtcCommand({"ltc", "writes LTC timecode as a sound file", Usage, Run});

}  // namespace
}  // namespace lumora::tool
