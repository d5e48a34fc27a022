/*
 * Reads picture options and show times from the command line and builds the object that draws
 * pictures of a show. Option values are checked as text before any conversion, and messages go to
 * stderr in the user's language. PictureMaker::Open loads the cues first, since the default layout
 * and the timeline are both made from them, then the layout, then the slides. After that Draw
 * joins timeline, layout and slide cache for each picture asked for.
 */
#include "tools/picture_input.h"

#include <QtGlobal>
#include <QString>
#include <algorithm>
#include <iostream>
#include <mutex>
#include <thread>

#include "base/durable_file.h"
#include "projection/slide_folder.h"
#include "show/cue_table.h"
#include "show/show_file.h"

namespace lumora::tool {

namespace {

// Refuses the empty string, signs and blanks too, so the number conversions after it meet nothing
// but digits.
bool Digits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// At most six digits on each side of the dot, and a dot needs digits on both sides: "75." and ".5"
// are refused. "75.25" becomes 75 + 2 * 0.1 + 5 * 0.01.
std::optional<double> PlainSeconds(const std::string& s) {
  const auto dot = s.find('.');
  const std::string whole = s.substr(0, dot);
  const std::string frac = dot == std::string::npos ? std::string{} : s.substr(dot + 1);
  if (!Digits(whole) || whole.size() > 6 || (dot != std::string::npos && !Digits(frac)) || frac.size() > 6) {
    return std::nullopt;
  }
  double v = std::stod(whole);
  double scale = 0.1;
  for (char c : frac) {
    v += (c - '0') * scale;
    scale /= 10;
  }
  return v;
}

void Say(const std::string& command, UiLanguage lang, const std::string& de, const std::string& en,
         const std::string& nl) {
  std::cerr << "lmrtool " << command << ": " << PickText(lang, de.c_str(), en.c_str(), nl.c_str()) << "\n";
}

}  // namespace

// With a colon the seconds need two leading digits and must stay below 60: "1:05.5" gives 65.5,
// while "1:5" and "1:75" are refused. Without one, "75" is fine. A second colon fails in
// PlainSeconds, as it is no digit.
std::optional<double> ParseShowSeconds(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos) return PlainSeconds(text);
  const std::string minutes = text.substr(0, colon);
  const std::string rest = text.substr(colon + 1);
  if (!Digits(minutes) || minutes.size() > 4 || rest.size() < 2 || !Digits(rest.substr(0, 2))) return std::nullopt;
  const auto seconds = PlainSeconds(rest);
  if (!seconds || *seconds >= 60) return std::nullopt;
  return std::stoi(minutes) * 60.0 + *seconds;
}

// Four digits at most keep stoi within range. Width and height are written only when both pass, so
// after a refusal such as "1280x721" the caller's values are unchanged.
bool ParsePictureSize(const std::string& text, int& width, int& height) {
  const auto x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  const std::string w = text.substr(0, x), h = text.substr(x + 1);
  if (!Digits(w) || !Digits(h) || w.size() > 4 || h.size() > 4) return false;
  const int wv = std::stoi(w), hv = std::stoi(h);
  if (wv < 16 || hv < 16 || wv > 7680 || hv > 7680 || wv % 2 || hv % 2) return false;
  width = wv;
  height = hv;
  return true;
}

// The handler is a plain function pointer, so its lambda cannot capture; the prefix is static for
// that reason and because messages may come long after this call. A second call replaces the
// prefix.
void QuietQtNotes(const char* command) {
  static std::string prefix;
  prefix = std::string("lmrtool ") + command + ": ";
  // Qt's notes are not the user's business here; its errors are.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << prefix << text.toStdString() << "\n";
  });
}

// Each early return prints its reason first and frees the half-built maker through its unique_ptr,
// so a caller gets either a maker with all its parts or nullptr.
std::unique_ptr<PictureMaker> PictureMaker::Open(const std::string& command, UiLanguage lang,
                                                 const PictureOptions& options, bool look_ahead) {
  std::unique_ptr<PictureMaker> maker(new PictureMaker);
  const std::string& show = options.Show;
  if (!PathExists(show)) {
    Say(command, lang, "Datei " + show + " nicht gefunden", "file " + show + " not found",
        "bestand " + show + " niet gevonden");
    return nullptr;
  }
  auto table = std::make_unique<CueTable>();
  ShowDocument doc;
  doc.CurrentFileName = show;
  if (!LoadFile(doc, *table)) {
    Say(command, lang, "'" + show + "' ist keine Show-Datei", "'" + show + "' is not a show file",
        "'" + show + "' is geen showbestand");
    return nullptr;
  }
  // The table ends with this function; the maker keeps its own copy of the counted rows.
  for (std::size_t i = 0; i < table->CueCount(); ++i) maker->cues_.push_back((*table)[i]);

  // The screens: --layout, else the file the show's slide choice names.
  std::string layoutFile = options.Layout;
  // Says in the messages below where the layout file's name came from: the option or the show's
  // slide choice file.
  std::string namedBy = "--layout";
  if (layoutFile.empty()) {
    layoutFile = LayoutFileFor(show);
    namedBy = SlideChoiceFile(show);
  }
  if (!layoutFile.empty()) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!ReadFileBytes(layoutFile, 1 << 20, bytes, nullptr, &reason)) {
      Say(command, lang, namedBy + ": " + layoutFile + " kann nicht gelesen werden: " + reason,
          namedBy + ": cannot read " + layoutFile + ": " + reason,
          namedBy + ": " + layoutFile + " kan niet worden gelezen: " + reason);
      return nullptr;
    }
    std::string error;
    auto layout = ParseLayout(std::string(bytes.begin(), bytes.end()), error);
    if (!layout) {
      Say(command, lang, namedBy + ": " + layoutFile + " ist keine Leinwand-Aufteilung: " + error,
          namedBy + ": " + layoutFile + " is no screen layout: " + error,
          namedBy + ": " + layoutFile + " is geen schermindeling: " + error);
      return nullptr;
    }
    maker->layout_ = *layout;
  } else {
    // The cast keeps the fraction of the aspect ratio: 1280 by 720 gives about 1.78, where whole
    // numbers would give 1.
    maker->layout_ = DefaultLayout(ProjectorsUsed(maker->cues_), static_cast<double>(options.Width) / options.Height);
  }

  const std::string folder = options.Slides.empty() ? SlideFolderFor(show) : options.Slides;
  SlideIndex index(folder);
  if (!index.FolderExists()) {
    if (!options.Slides.empty()) {
      Say(command, lang, "--slides: Ordner " + folder + " nicht gefunden", "--slides: no folder " + folder,
          "--slides: map " + folder + " niet gevonden");
      return nullptr;
    }
    Say(command, lang, "kein Dia-Ordner " + folder + ": jedes Dia wird als Karte gezeigt",
        "no slide folder " + folder + ": every slide shows as its card",
        "geen diamap " + folder + ": elke dia wordt als kaart getoond");
  }
  // The callback holds copies of command and lang because the cache outlives this call. The last
  // argument follows the processor count within 2 to 8; hardware_concurrency may return 0 when it
  // cannot tell, which becomes 2.
  maker->slides_ = std::make_unique<SlideCache>(
      std::move(index), [command, lang](const std::string& file, const std::string& reason) {
        Say(command, lang, file + ": nicht lesbar (" + reason + "), die Karte steht dafür",
            file + ": cannot be read (" + reason + "), its card is shown instead",
            file + ": niet leesbaar (" + reason + "), de kaart wordt getoond");
      },
      look_ahead, std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 8));
  maker->timeline_ = std::make_unique<ShowTimeline>(maker->cues_);
  return maker;
}

// Uses timeline_ and slides_ unchecked: the constructor is private, and Open hands out a maker
// only when both are set.
void PictureMaker::Draw(double seconds, RgbFrame& frame) {
  ComposePicture(timeline_->At(seconds), layout_, *slides_, frame);
}

// Looks at every cue instead of trusting the last row to be the latest. A show without cues counts
// as time 0.
double PictureMaker::LastCueSeconds() const {
  std::int32_t last = 0;
  for (const CueRecord& c : cues_) last = std::max(last, c.Time);
  return CueSeconds(last);
}

// On Taken, i rests on the option's value, so the caller's own step leads to the next argument.
// Bad means that the message is already printed; NotMine leaves i and options as they were.
PictureOption TakePictureOption(const std::string& command, UiLanguage lang, const std::vector<std::string>& args,
                                std::size_t& i, PictureOptions& options) {
  // Bound to the element, not to i, so it still names the option after i has moved on to the
  // value.
  const std::string& a = args[i];
  const bool has_value = i + 1 < args.size();
  if (a == "--size") {
    if (!has_value || !ParsePictureSize(args[i + 1], options.Width, options.Height)) {
      Say(command, lang, "--size braucht BREITExHÖHE, gerade, 16 bis 7680", "--size needs WxH, even, 16 to 7680",
          "--size heeft BxH nodig, even, 16 tot 7680");
      return PictureOption::Bad;
    }
    ++i;
    return PictureOption::Taken;
  }
  if (a == "--slides" || a == "--layout") {
    if (!has_value || args[i + 1].empty()) {
      Say(command, lang, a + " braucht einen Pfad", a + " needs a path", a + " heeft een pad nodig");
      return PictureOption::Bad;
    }
    (a == "--slides" ? options.Slides : options.Layout) = args[++i];
    return PictureOption::Taken;
  }
  return PictureOption::NotMine;
}

}  // namespace lumora::tool
