// A playback engine on a hand-moved clock and an in-memory controller line,
// for tests that drive the display tick one call at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controller/controller_commands.h"
#include "controller/projector_model.h"
#include "playback/clock_counter.h"
#include "playback/playback_engine.h"
#include "show/cue_table.h"
#include "tests/controller/cue_builder.h"
#include "tests/support/counting_messages.h"

namespace lumora::test {

// The 10 ms counter, moved by the test: Advance runs ticks while it is on.
// With dueUs set it tells when its last tick was due, as liblmrtime's
// does; the ticks then follow 10 ms apart.
class ManualCounter final : public ClockCounter {
 public:
  std::int32_t value = 0;
  bool on = false;
  std::optional<std::int64_t> dueUs;
  std::int32_t Read() override { return value; }
  void Set(std::int32_t counter) override { value = counter; }
  void SetOn(bool o) override { on = o; }
  bool IsOn() override { return on; }
  std::optional<AtTick> ReadAtTick() override {
    if (!dueUs) return std::nullopt;
    return AtTick{value, *dueUs};
  }
  void Advance(int ticks) {
    if (dueUs) *dueUs += std::int64_t{ticks} * 10000;
    if (on) value += ticks;
  }
};

// A controller line whose queue holds what was written until the test
// lets it leave; replies are bytes the test puts in.
class QueueLine final : public ControllerTransport, public TransmitDrain {
 public:
  std::string queued;  // not yet on the line
  std::string sent;    // everything that left, in order
  std::string replies;
  int flushes = 0;
  // Each slot grid laid, with the number of bytes queued at that moment.
  struct LaidGrid {
    std::optional<std::int64_t> gridNs;
    std::size_t queuedThen;
  };
  std::vector<LaidGrid> grids;
  void SetSlotGrid(std::optional<std::int64_t> grid_ns) override { grids.push_back({grid_ns, queued.size()}); }
  // How often the bytes waiting were moved onto the grid, and the grids
  // laid before the first move.
  int moves = 0;
  std::size_t gridsAtFirstMove = 0;
  void MoveQueuedOntoSlotGrid() override {
    if (moves++ == 0) gridsAtFirstMove = grids.size();
  }

  std::uint16_t TransmitQueueCount() override { return static_cast<std::uint16_t>(queued.size()); }
  void FlushTransmit() override {
    ++flushes;
    queued.clear();
  }
  bool WriteBytes(const std::uint8_t* buffer, std::size_t count) override {
    queued.append(reinterpret_cast<const char*>(buffer), count);
    return true;
  }
  std::uint16_t ReceiveQueueCount() override { return static_cast<std::uint16_t>(replies.size()); }
  std::uint8_t ReadByte() override {
    if (replies.empty()) return 0;
    auto b = static_cast<std::uint8_t>(replies.front());
    replies.erase(0, 1);
    return b;
  }
  void FlushReceive() override { replies.clear(); }
  bool WaitTransmitEmpty(int) override {
    Drain();
    return true;
  }
  void Drain() {
    sent += queued;
    queued.clear();
  }
  // The commands written since the last look, NUL filler left out.
  std::string TakeCommands() {
    Drain();
    std::string out;
    for (char ch : sent) {
      if (ch != '\0') out += ch;
    }
    sent.clear();
    return out;
  }
};

// Records what the engine shows.
class RecordingView final : public PlaybackView {
 public:
  std::string message;
  std::string clock;
  int gridRow = -1;
  bool playing = false;
  bool controlsEnabled = true;
  ProjectorFrame frame{};
  void SetPlayControlsEnabled(bool enabled) override { controlsEnabled = enabled; }
  void SetGridPlaying(bool p, int row) override {
    playing = p;
    gridRow = row;
  }
  void SetGridRow(int row) override { gridRow = row; }
  void ShowMessage(const std::string& text) override { message = text; }
  void ShowClock(const std::string& text) override { clock = text; }
  void ShowProjectors(const ProjectorFrame& f) override { frame = f; }
};

// What the engine asked of WAVE play and cadenz AV, and what the test lets
// them answer.
class RecordingPeers final : public NoPlaybackPeers {
 public:
  std::string hint;
  bool cadenzUp = false;
  std::vector<std::string> pokes;
  int startedFrom = -1;
  int stops = 0;
  std::optional<std::int64_t> wavePosition;
  // A wave that plays from StartSoftwarePlay until StopWavePlay, as the
  // program's wave output does.
  bool playsWave = false;
  // Where Later puts its steps; null runs them at once.
  std::vector<std::function<void()>>* later = nullptr;
  // The program's wave these calls go to, when set.
  PlaybackPeers* wave = nullptr;
  void StartSoftwarePlay(std::uint16_t from) override {
    startedFrom = from;
    if (playsWave) wavePosition = 4000;
    if (wave) wave->StartSoftwarePlay(from);
  }
  void StopWavePlay() override {
    ++stops;
    if (playsWave) wavePosition.reset();
    if (wave) wave->StopWavePlay();
  }
  void Later(std::function<void()> step) override {
    if (later) {
      later->push_back(std::move(step));
    } else {
      step();
    }
  }
  std::optional<std::int64_t> WavePositionMs() override { return wave ? wave->WavePositionMs() : wavePosition; }
  bool CadenzLinkUp() override { return cadenzUp; }
  void PokeCadenz(const std::string& item) override { pokes.push_back(item); }
  std::string ColumnHint() override { return hint; }
};

struct PlaybackFixture {
  CueTable table;
  ControllerLink link;
  ProjectorModel model;
  ControllerReplies replies;
  HardwareIdentity hardware;
  Settings settings;
  ManualCounter counter;
  CountingMessages messages;
  QueueLine line;
  RecordingView view;
  RecordingPeers peers;
  PlaybackEngine engine{
      PlaybackContext{table, link, model, replies, hardware, settings, counter, messages, UiLanguage::English, peers}};

  explicit PlaybackFixture(std::uint8_t source = ClockSourceTcInt) {
    link.Transport = &line;
    engine.AttachTransport(&line, false);
    engine.SetModeButtonsEnabled(true);
    engine.SetView(&view);
    engine.SelectClockSource(source);
  }

  // Cues at the given times (ShowTime) with the given flags; cue i is an
  // ALTN of projector 'A' + i % 16, so its command tells which cue it is.
  void Show(std::vector<std::pair<ShowTime, std::uint8_t>> cues) {
    std::uint16_t i = 0;
    for (auto [t, flags] : cues) {
      table[i] = Cue(CueType::Altn, static_cast<std::uint16_t>(1u << (i % 16)), 0, 0, t);
      table[i].Flags = flags;
      ++i;
    }
    table[i] = Cue(CueType::Blank, 0);
    table.SetCueCount(i);
  }

  // Sync on and Play, with the line emptied of what that sent.
  void SyncAndPlay() {
    engine.BtnSyncClick();
    engine.BtnPlayClick(Sender::Button);
    line.TakeCommands();
  }

  // 200 ms of clock, then the display tick.
  void Tick(int ticks = 20) {
    counter.Advance(ticks);
    engine.DispTimerTimer();
  }
};

// The command of cue i of Show: "H" + its projector's mask + rate 1, CR.
inline std::string AltnCommand(int i) { return "H" + Hex(1u << (i % 16), 4) + "1\r"; }

}  // namespace lumora::test
