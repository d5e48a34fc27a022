#include "playback/playback_engine.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "controller/prepare.h"
#include "show/show_time.h"

namespace lumora {

namespace {

// A link without a queue of its own drains at once.
class NoDrain final : public TransmitDrain {
 public:
  bool WaitTransmitEmpty(int) override { return true; }
};
NoDrain noDrain;

// The reply parser's boxes, held back from the display tick: each goes to
// the given step instead, answered OK at once.
class BoxesHeldBack final : public MessageBoxService {
 public:
  explicit BoxesHeldBack(std::function<void(MsgKind, const std::string&)> held) : held_(std::move(held)) {}
  MsgAnswer ShowMessage(MsgKind kind, MsgButtons, const std::string& text) override {
    held_(kind, text);
    return MsgAnswer::Ok;
  }

 private:
  std::function<void(MsgKind, const std::string&)> held_;
};

// A box's text on the one line of the message bar.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

}  // namespace

const char* JumpMessage(UiLanguage language) {
  return PickText(language, "Zeit-Code Sprung gefunden !", "Time-Code jump detected !", "Tijdkode sprong gevonden !");
}

const char* SyncHint(UiLanguage language, bool projectors_active) {
  if (projectors_active) {
    return PickText(language, "Proj. inaktiv schalten", "Switch projectors inactive", "Proj. deaktiveren");
  }
  return PickText(language, "Proj. aktiv schalten", "Switch projectors active", "Proj. aktiveren");
}

PlaybackEngine::PlaybackEngine(PlaybackContext ctx) : ctx_(ctx), clock_(ctx.Counter, ctx.Config.ClockSource) {}

void PlaybackEngine::AttachTransport(TransmitDrain* drain, bool vexio) {
  drain_ = drain;
  vexio_ = vexio;
}

TransmitDrain& PlaybackEngine::Drain() { return drain_ ? *drain_ : noDrain; }

std::span<const CueRecord> PlaybackEngine::Records() const { return {&ctx_.Table[0], CueTableSize}; }

// ---- modes ----

void PlaybackEngine::Prepare() {
  PrepareContext pc{ctx_.Model, clock_, Drain(), *this};
  PrepareProjectors(ctx_.Link, pc, Records(), ctx_.Table.CueCount());
}

void PlaybackEngine::BtnPlayClick(Sender sender) {
  if (!buttonsEnabled_ || mode_ == PlayMode::Play) return;
  view_->SetModeButtonDown(true);
  view_->SetPlayControlsEnabled(false);
  Prepare();
  if (sender == Sender::Button && ctx_.Peers.CadenzLinkUp()) {
    ctx_.Peers.PokeCadenz("Play");
  }
  mode_ = PlayMode::Play;
  if (ClockSource() == ClockSourceWave) ctx_.Peers.StartSoftwarePlay(sendIndex_);
  view_->SetGridPlaying(true, Clamp(sendIndex_, 0, ctx_.Table.CueCount()));
  gridPending_ = true;
  if (clock_.RunsOwnClock()) {
    ctx_.Counter.SetOn(true);
    if (ctx_.Counter.Ticks()) phase_.Measure(ctx_.Counter);
  }
}

void PlaybackEngine::BtnEditClick(Sender sender) {
  if (!buttonsEnabled_ || mode_ == PlayMode::Edit) return;
  view_->SetModeButtonDown(false);
  view_->SetPlayControlsEnabled(true);
  view_->SetGridPlaying(false, displayIndex_);
  if (sender == Sender::Button && ctx_.Peers.CadenzLinkUp()) {
    ctx_.Peers.PokeCadenz("Stop");
  }
  mode_ = PlayMode::Edit;
  // Whatever the source is now: a wave started in WAVE plays on after a
  // switch to another source otherwise.
  if (ClockSource() == ClockSourceWave || WavePlaying()) ctx_.Peers.StopWavePlay();
  ctx_.Counter.SetOn(false);
  if (ctx_.Link.Transport) {
    ctx_.Link.Transport->FlushTransmit();
    // Commands sent by hand leave at once, on no grid.
    ctx_.Link.Transport->SetSlotGrid(std::nullopt);
  }
  if (!heldBox_.empty()) {
    // Edit may come from inside the display tick (autoplay) or from a
    // script: the box waits until that call has returned.
    ShowBoxLater(heldBoxKind_, heldBox_);
    heldBox_.clear();
  }
}

void PlaybackEngine::ShowBoxLater(MsgKind kind, const std::string& text) {
  auto show = [this, kind, text] { ctx_.Messages.ShowMessage(kind, MsgButtons::Ok, text); };
  ctx_.Peers.Later(std::move(show));
}

void PlaybackEngine::BtnSyncClick() {
  if (!buttonsEnabled_) return;
  const bool active = !ctx_.Link.ProjectorsActive;
  if (active) {
    const std::uint16_t row = Playing() ? displayIndex_ : ctx_.Peers.GridRow();
    SwitchProjectorsOn(ctx_.Link, ctx_.Model, Records(), ctx_.Table.CueCount(), row, ctx_.Config.TimecodeInput,
                       ctx_.Config.TcTolerance);
    if (Playing()) Prepare();
  } else {
    SwitchProjectorsOff(ctx_.Link, Drain());
  }
  view_->SetSyncButtonDown(active);
  view_->SetSyncHint(SyncHint(ctx_.Language, active));
}

void PlaybackEngine::SetProjectorsActive(bool active) {
  if (active != ctx_.Link.ProjectorsActive) BtnSyncClick();
}

void PlaybackEngine::ContinueAtWaitMark() {
  const std::uint16_t count = ctx_.Table.CueCount();
  if (displayIndex_ >= count) return;
  if ((ctx_.Table[displayIndex_].Flags & WaitMark) == 0) return;
  if (!clock_.RunsOwnClock() || ctx_.Counter.IsOn()) return;
  SendCue(ctx_.Link, Records(), count, sendIndex_);
  ApplyCueAt(ctx_.Model, Records(), count, displayIndex_, clock_);
  sendIndex_ = static_cast<std::uint16_t>(std::min<int>(sendIndex_ + 1, count));
  displayIndex_ = static_cast<std::uint16_t>(std::min<int>(displayIndex_ + 1, count));
  ctx_.Counter.SetOn(true);
  gridPending_ = true;
}

void PlaybackEngine::EnterInPlay() {
  if (!Playing()) return;
  const std::uint16_t count = ctx_.Table.CueCount();
  const std::uint16_t c = displayIndex_;
  if (c >= count) return;
  CueTable& table = ctx_.Table;
  const std::uint8_t flags = table[c].Flags;
  if (flags & WaitMark) {
    ContinueAtWaitMark();
    return;
  }
  if ((flags & BlockMark) == 0) return;
  table.SetModified(true);
  // The first cue has no predecessor; its time still may not go below the
  // start of the show.
  const ShowTime low = c > 0 ? table[c - 1].Time : 0;
  const ShowTime t = Clamp(clock_.Now(), low, MaxShowTime);
  const ShowTime d = t - table[c].Time;
  table[c].Time = t;
  std::uint16_t j = static_cast<std::uint16_t>(c + 1);
  if (flags & RelativeMark) {
    while (j < count && (table[j].Flags & RelativeMark) && !(table[j].Flags & BlockMark)) {
      table[j].Time = Clamp(table[j].Time + d, 0, MaxShowTime);
      ++j;
    }
  }
  // The moved cues, the first one after them (its gap changed) and the one
  // before the called cue (its gap too).
  table.NotifyRowsChanged(static_cast<std::uint16_t>(c > 0 ? c - 1 : 0), std::min<std::uint16_t>(j, count));
}

// ---- the clock ----

void PlaybackEngine::SelectClockSource(std::uint8_t source) {
  // Leaving WAVE during Play: the clock runs from the new source, so the
  // wave (and its data track) stops here.
  if (Playing() && ClockSource() == ClockSourceWave && (source & 3) != ClockSourceWave && WavePlaying()) {
    ctx_.Peers.StopWavePlay();
  }
  clock_.SelectClockSource(source, Playing());
  view_->ShowClockSource(ClockSourceName(ClockSource()));
}

bool PlaybackEngine::WavePlaying() { return ctx_.Peers.WavePositionMs().has_value(); }

void PlaybackEngine::BtnResetClkClick() { ResetClock(clock_, ctx_.Replies); }

bool PlaybackEngine::TakeClockIntoCue(std::uint16_t row) {
  CueTable& table = ctx_.Table;
  const std::uint16_t count = table.CueCount();
  if (row >= count) return false;
  const ShowTime low = row == 0 ? 0 : table[row - 1].Time;
  const ShowTime high = row + 1 == count ? MaxShowTime : table[row + 1].Time;
  const ShowTime t = clock_.Now();
  if (t < low || t > high) return false;
  table[row].Time = t;
  table.SetModified(true);
  table.NotifyRowsChanged(static_cast<std::uint16_t>(row > 0 ? row - 1 : 0), row);
  return true;
}

bool PlaybackEngine::HeldAtWaitMark() {
  return Playing() && clock_.RunsOwnClock() && !ctx_.Counter.IsOn() && displayIndex_ < ctx_.Table.CueCount() &&
         (ctx_.Table[displayIndex_].Flags & WaitMark) != 0;
}

// ---- the 200 ms tick ----

void PlaybackEngine::PollReplies() {
  ControllerTransport* t = ctx_.Link.Transport;
  if (t == nullptr) return;
  const int n = ReplyPollCount(vexio_, t->ReceiveQueueCount());
  // No box opens inside the tick. In Play it would stop the show until
  // someone clicks: what the parser has to say (the hardware-version
  // warning) is held in the message bar and comes as a box once Edit is
  // entered. In Edit the box follows once the tick has returned.
  BoxesHeldBack held([this](MsgKind kind, const std::string& text) {
    if (Playing()) {
      heldBoxKind_ = kind;
      heldBox_ = text;
      HoldMessage(OneLine(text));
    } else {
      ShowBoxLater(kind, text);
    }
  });
  ReplyContext rc{ctx_.Replies, ctx_.Hardware, clock_, held, ctx_.Language};
  CommReceive(rc, *t, n);
}

void PlaybackEngine::Dispatch(bool jump, const std::optional<TimecodeAnchor>& anchor) {
  const std::uint16_t count = ctx_.Table.CueCount();
  const CueTable& table = ctx_.Table;
  const bool own = clock_.RunsOwnClock();
  // On the internal clock the cue's moment on CLOCK_MONOTONIC follows from
  // the counter's measured phase: a byte line with a slot schedule then
  // places the command by time. The card moves bytes only at the ticks.
  // The step is read once, when first needed.
  std::optional<CounterPhase::Step> step;
  bool stepRead = false;
  // When the show time 0 was (or would have been) on CLOCK_MONOTONIC, ns:
  // every cue's moment lies a whole number of 50 ms steps from it.
  auto showZeroNs = [&]() -> std::optional<std::int64_t> {
    if (vexio_) return std::nullopt;
    if (own) {
      if (!stepRead && ctx_.Counter.IsOn()) step = phase_.PresentStep(ctx_.Counter);
      stepRead = true;
      if (step) return (step->BeganUs - std::int64_t{step->Value} * 10000) * 1000;
    } else if (anchor) {
      // An outside code that said where it stood: the moments from there,
      // not from the clock's 50 ms step.
      return anchor->AtUs * 1000 - std::llround(anchor->ShowMs * 1'000'000.0);
    }
    return std::nullopt;
  };
  // The line's next run of slots starts on the grid of the cue moments,
  // so that each cue's CR can have a slot that begins at its moment.
  auto layGrid = [&](const std::optional<std::int64_t>& zero) {
    if (!ctx_.Link.Transport) return;
    ctx_.Link.Transport->SetSlotGrid(zero);
    if (zero && gridPending_) ctx_.Link.Transport->MoveQueuedOntoSlotGrid();
    if (zero) gridPending_ = false;
  };
  if (jump) {
    if (ctx_.Link.Transport) ctx_.Link.Transport->FlushTransmit();
    if (own) ctx_.Counter.SetOn(true);
    // The resync's bytes begin the next run: on the grid of the moments
    // as they stand after the jump.
    layGrid(showZeroNs());
    const ShowTime c = clock_.Now();
    std::uint16_t s = 0;
    while (s < count && table[s].Time <= c) ++s;
    sendIndex_ = displayIndex_ = s;
    ResyncController(ctx_.Link, Records(), count, s);
    ReplayTo(ctx_.Model, Records(), count, s);
  }
  const PacingRate rate = vexio_ ? CardPacing : SerialPacing;
  const std::function<std::int32_t()> readCounter = [this] { return ctx_.Counter.Read(); };
  bool gridLaid = false;
  while (sendIndex_ < count) {
    const CueRecord& s = table[sendIndex_];
    const std::int32_t k = ctx_.Counter.Read();
    if (CounterOfShowTime(s.Time) > std::int64_t{k} + PacingLookAheadTicks) break;
    if ((s.Flags & WaitMark) && own) break;
    const std::optional<std::int64_t> zero = showZeroNs();
    if (!gridLaid) layGrid(zero);
    gridLaid = true;
    std::optional<std::int64_t> cueNs;
    if (zero) cueNs = *zero + std::int64_t{s.Time} * (CounterOfShowTime(1) * 10'000'000);
    if (SendPacedCue(ctx_.Link, rate, Records(), count, sendIndex_, k, cueNs, readCounter) == PacedSend::QueueFull)
      break;
    ++sendIndex_;
  }
  if (displayIndex_ < count) {
    const CueRecord& d = table[displayIndex_];
    if ((d.Flags & WaitMark) && own && clock_.Now() > d.Time) {
      ctx_.Counter.SetOn(false);
      ctx_.Counter.Set(static_cast<std::int32_t>(CounterOfShowTime(d.Time)));
    }
  }
  while (displayIndex_ < count && clock_.Now() > table[displayIndex_].Time &&
         !((table[displayIndex_].Flags & WaitMark) && own)) {
    ApplyCueAt(ctx_.Model, Records(), count, displayIndex_, clock_);
    ++displayIndex_;
  }
  view_->SetGridRow(displayIndex_);
}

void PlaybackEngine::HoldMessage(const std::string& text) {
  view_->ShowMessage(text);
  messageHold_ = JumpMessageTicks;
}

void PlaybackEngine::DispTimerTimer() {
  PollReplies();
  const bool jump = clock_.TakeJumpFlag();
  halfTick_ = !halfTick_;
  if (halfTick_) blinkPhase_ = !blinkPhase_;
  view_->ShowTimeOfDay();
  if (jump) {
    view_->ShowMessage(JumpMessage(ctx_.Language));
    messageHold_ = JumpMessageTicks;
  }
  if (messageHold_ > 0) {
    --messageHold_;
  } else {
    view_->ShowMessage(ctx_.Peers.ColumnHint());
  }
  if (ClockSource() == ClockSourceWave) {
    if (auto p = ctx_.Peers.WavePositionMs()) SetClockFromWave(clock_, *p);
  }
  const std::optional<TimecodeAnchor> anchor = timecode_.TakeAnchor();
  if (Playing()) Dispatch(jump, anchor);

  const ShowTime c = clock_.Now();
  clockMoving_ = c != clockSample1_ || clockSample1_ != clockSample2_;
  clockSample2_ = clockSample1_;
  clockSample1_ = c;

  if (ctx_.Config.Autoplay && ClockSource() == ClockSourceTcExt) {
    if (!Playing() && clockMoving_) {
      BtnPlayClick(Sender::Program);
    } else if (Playing() && !clockMoving_) {
      BtnEditClick(Sender::Program);
    }
  }
  view_->ShowClock(FormatTime(c, ctx_.Config.TimeFormatSeconds));
  view_->ShowProjectors(StepProjectorDisplay(ctx_.Model, anim_, blinkPhase_));
}

}  // namespace lumora
