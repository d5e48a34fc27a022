// The running program's playback side as the controller's tools see it,
// for tests: the Sync switch works a link's "projectors active" (and, when
// asked, sends the Reset as the Sync button does), Play is a flag, the
// clock stays at 0 on the given source; a model, replies and the hardware
// identity of its own, the replies parsed from the link's line.
#pragma once

#include <cstdint>

#include "controller/controller_commands.h"
#include "controller/prepare.h"
#include "controller/program_controls.h"

namespace lumora::test {

struct LinkedControls final : ProgramControls, ReplyClock {
  explicit LinkedControls(ControllerLink& l, std::uint8_t clock_source = ClockSourceTcInt, bool can_play = true)
      : link(l), source(clock_source), canPlay(can_play) {}

  ControllerLink& link;
  std::uint8_t source;
  bool canPlay;
  bool play = false;
  int switches = 0;  // changes of the Sync switch
  bool resetsOnSync = false;
  ProjectorModel model;
  ControllerReplies replies;
  HardwareIdentity hardware;
  // The reply parser's boxes (the hardware-version warning), counted.
  struct Boxes final : MessageBoxService {
    int shown = 0;
    MsgAnswer ShowMessage(MsgKind, MsgButtons, const std::string&) override {
      ++shown;
      return MsgAnswer::Ok;
    }
  } messages;

  ShowClock& Clock() override { return *this; }
  std::int32_t ReadCounter() override { return 0; }
  void SetClock(std::int32_t) override {}
  std::uint8_t CurrentClockSource() override { return source; }
  void SetCounter(std::int32_t) override {}
  bool ClockOn() override { return false; }
  void FlagTimecodeJump() override {}
  void SelectClockSource(std::uint8_t) override {}
  bool ClockRunning() override { return false; }
  void SetClockRunning(bool) override {}
  bool PlayMode() override { return play; }
  bool ModeButtonsEnabled() override { return true; }
  bool CanPlay() override { return canPlay; }
  bool ProjectorsActive() override { return link.ProjectorsActive; }
  void SetProjectorsActive(bool on) override {
    ++switches;
    if (on && resetsOnSync) {
      const CueRecord blank = BlankCue();
      SwitchProjectorsOn(link, model, {&blank, 1}, 0, 0, 0, 0);
    }
    link.ProjectorsActive = on;
  }
  void ReadReplies() override {
    if (link.Transport == nullptr) return;
    ReplyContext rc{replies, hardware, *this, messages, UiLanguage::English};
    CommReceive(rc, *link.Transport, ReplyPollCount(false, link.Transport->ReceiveQueueCount()));
  }
  void PlayFromProgram() override {}
  void EditFromProgram() override {}
  void PrepareProjectors() override {}
  bool TakeClockIntoCue(std::uint16_t) override { return false; }
  ProjectorModel& Model() override { return model; }
  ControllerReplies& Replies() override { return replies; }
};

}  // namespace lumora::test
