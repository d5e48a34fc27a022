#include "playback/line_notice.h"

#include <chrono>

#include "playback/playback_engine.h"
#include "shell/ui_texts.h"

namespace lumora {

namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

LineNotice::LineNotice(PlaybackEngine& engine, ControllerLink& link, ReopenableLine& line, MessageBoxService& messages,
                       UiLanguage language)
    : engine_(engine), messages_(messages), language_(language), watch_(link, line, *this) {
  timer_.setInterval(PollEveryMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start();
}

void LineNotice::Tick() {
  watch_.Poll(NowMs());
  // The display tick shows the column hint whenever no message is held:
  // the loss stays in view for as long as it lasts.
  if (watch_.State() == LineState::Lost || watch_.State() == LineState::Back) engine_.HoldMessage(barText_);
}

void LineNotice::LineLost(const LinkLoss& loss) {
  // Nothing reaches the projectors now; Sync after the reconnect starts
  // them from the grid row again.
  engine_.BtnEditClick(Sender::Program);
  engine_.SetProjectorsActive(false);
  barText_ = LineLossText(language_, loss.Device, loss.Reason);
  engine_.HoldMessage(barText_);
  const std::string text = barText_ + "\r" + Pick(language_, msg::LineLostKept);
  Queue([this, text] { messages_.ShowMessage(MsgKind::Error, MsgButtons::Ok, text); });
}

void LineNotice::LineBack(const std::string& device) {
  Queue([this, device] { AskToReconnect(device); });
}

void LineNotice::AskToReconnect(const std::string& device) {
  const MsgAnswer a = messages_.ShowMessage(MsgKind::Confirmation, MsgButtons::YesNo,
                                            FormatText(Pick(language_, msg::LineBack), device));
  if (a != MsgAnswer::Yes) {
    watch_.Decline();
    return;
  }
  if (watch_.Reconnect()) {
    engine_.HoldMessage(FormatText(Pick(language_, msg::LineReconnected), device));
  } else {
    // Gone again before the yes: the bar says why, and it is looked for
    // once more.
    barText_ = LineLossText(language_, watch_.LastLoss().Device, watch_.LastLoss().Reason);
    engine_.HoldMessage(barText_);
  }
}

void LineNotice::Queue(std::function<void()> box) {
  boxes_.push_back(std::move(box));
  QTimer::singleShot(0, this, [this] { ShowNextBox(); });
}

void LineNotice::ShowNextBox() {
  // A box already open runs its own event loop: the next one waits until
  // it is closed.
  if (boxOpen_ || boxes_.empty()) return;
  std::function<void()> box = std::move(boxes_.front());
  boxes_.pop_front();
  boxOpen_ = true;
  box();
  boxOpen_ = false;
  if (!boxes_.empty()) QTimer::singleShot(0, this, [this] { ShowNextBox(); });
}

}  // namespace lumora
