/*
 * Decides for each frame which picture the projection window draws. Wire makes the window and
 * gives it Picture as its source; each call first brings cues, slides and layout in line with the
 * shown show, then takes the picture from the open preview's live model, from the show clock in
 * Play, or else from the cursor's row. Slides and layouts that cannot be used are told on the
 * terminal and in the message bar.
 */
#include "shell/program_projection.h"

#include <QAction>
#include <QLabel>
#include <QMetaObject>
#include <QShortcut>
#include <chrono>
#include <cstdio>
#include <span>

#include "projection/projection_window.h"
#include "base/durable_file.h"
#include "projection/screen_layout.h"
#include "projection/slide_folder.h"
#include "shell/app_state.h"
#include "shell/main_form.h"
#include "shell/shell_program.h"

namespace lumora {

namespace {

// Monotonic seconds from an arbitrary start: only differences between two readings mean anything,
// and setting the system's time does not disturb them.
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

constexpr LanguageText SlideUnreadable{"%s: nicht lesbar (%s), die Karte steht dafür",
                                       "%s: cannot be read (%s), its card is shown instead",
                                       "%s: niet leesbaar (%s), de kaart wordt getoond"};

constexpr LanguageText LayoutUnusable{"Leinwand-Aufteilung %s nicht verwendbar (%s): die Paare stehen dafür",
                                      "Screen layout %s cannot be used (%s): the pairs are shown instead",
                                      "Schermindeling %s niet bruikbaar (%s): de paren worden getoond"};

}  // namespace

ProgramProjection::ProgramProjection(ShellProgram& shell, ShellState& state, ProjectionSubject& subject)
    : shell_(shell), state_(state), subject_(subject) {}

ProgramProjection::~ProgramProjection() = default;

void ProgramProjection::Wire() {
  TMainForm& form = shell_.Form();
  // A window of its own (it may go full screen elsewhere), closed with the
  // main window.
  window_ = std::make_unique<ProjectionWindow>(&form);
  window_->SetLanguage(state_.Language);
  window_->SetPictureSource([this] { return Picture(); });
  QAction* entry = form.Entries().EntryProjection;
  entry->setEnabled(true);
  connect(entry, &QAction::triggered, this, [this] { Open(); });
  auto* key = new QShortcut(QKeySequence(ProjectionWindow::FullScreenKey), &form);
  key->setObjectName(QStringLiteral("ProjectionKey"));
  key->setContext(Qt::WindowShortcut);
  connect(key, &QShortcut::activated, this, [this] { Open(); });
}

void ProgramProjection::Open() {
  if (!window_) return;
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void ProgramProjection::FollowShow() {
  const CueTable& table = shell_.Table();
  const std::span<const CueRecord> cues(&table[0], table.CueCount());
  const std::string& file = shell_.Files().CurrentFileName;
  // Taken before the file is compared, so that the feed holds the current cues in both branches
  // below.
  const bool changed = feed_.TakeCues(cues);
  // The first frame must hand over the show even if its name equals the initial file_; without
  // followed_ a show not yet named would count as already known. The slide folder and the layout
  // are looked up only here, so a layout file edited while its show stays open is not read again.
  if (!followed_ || file != file_) {
    followed_ = true;
    file_ = file;
    window_->SetShow(feed_.Cues(), SlideFolderFor(file), LayoutOf(file),
                     [this](const std::string& image, const std::string& reason) { Complain(image, reason); });
  } else if (changed) {
    window_->SetCues(feed_.Cues());
  }
}

std::optional<ScreenLayout> ProgramProjection::LayoutOf(const std::string& show) {
  const std::string path = LayoutFileFor(show);
  if (path.empty()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::string reason;
  std::optional<ScreenLayout> layout;
  // A failed read leaves the layout empty just as a failed parse does, so both end in the one
  // message below, each with its own reason.
  if (ReadFileBytes(path, 1 << 20, bytes, nullptr, &reason)) {
    layout = ParseLayout(std::string(bytes.begin(), bytes.end()), reason);
  }
  if (!layout) {
    const std::string text = FormatText(Pick(state_.Language, LayoutUnusable), path, reason);
    std::fprintf(stderr, "lmr32: %s\n", text.c_str());
    shell_.Form().MessageBar()->setText(QString::fromStdString(text));
  }
  return layout;
}

void ProgramProjection::Complain(const std::string& file, const std::string& reason) {
  // On a worker thread of the slide cache: the terminal hears at once, the
  // message bar from the window's thread.
  const std::string text = FormatText(Pick(state_.Language, SlideUnreadable), file, reason);
  std::fprintf(stderr, "lmr32: %s\n", text.c_str());
  QLabel* bar = shell_.Form().MessageBar();
  // The label is the receiver, so the text is set in its thread, and the call is dropped if the
  // label goes first. The text is captured by value because this function may have returned by
  // then.
  QMetaObject::invokeMethod(bar, [bar, text] { bar->setText(QString::fromStdString(text)); }, Qt::QueuedConnection);
}

PictureState ProgramProjection::Picture() {
  FollowShow();
  const double now = SteadySeconds();
  PictureState picture;
  if (subject_.PreviewOpen()) {
    // The preview's moves start from the picture last shown. Stop in the other branch makes the
    // next opening start afresh from the picture of that moment.
    if (!live_.Started()) live_.Start(last_, now);
    picture = live_.Follow(subject_.LiveModel(), now);
  } else {
    live_.Stop();
    // A coasting clock gives the same reading until the next display tick, so At also gets the
    // frame's own time. The cursor's row may equal the cue count, one past the last cue, when it
    // stands on the entry row.
    picture = subject_.Playing() ? feed_.AtTime(clock_.At(subject_.ClockSeconds(), now, subject_.ClockCoasts()))
                                 : feed_.BeforeRow(subject_.CursorRow());
  }
  last_ = picture;
  return picture;
}

}  // namespace lumora
