// The link with cadenz AV, the multitrack program that can play a show's
// sound track and be its clock. Both programs are servers and clients of
// each other: cadenz AV pokes its locator, its sample frequency, the
// opening and closing of an arrangement and Play and Stop into our items;
// we poke the selected cue's time, Play, Stop and a window strip into its.
//
// Everything here is free of the bus it runs on: the conversation and the
// rest of the program come in through the two interfaces below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/ui_language.h"
#include "playback/show_clock.h"
#include "show/show_time.h"

namespace lumora {

inline constexpr std::int32_t DefaultCadenzFrequency = 44100;
// Every poke waits at most this long for cadenz AV.
inline constexpr int CadenzPokeLimitMs = 1000;

// What the item handlers do to the rest of the program.
class CadenzHost {
 public:
  virtual ~CadenzHost() = default;
  virtual std::uint8_t ClockSource() = 0;
  virtual bool EditMode() = 0;
  // The show clock to a ShowTime, with jump detection.
  virtual void SetClock(ShowTime t) = 0;
  // The clock counter (10 ms units) set directly, without jump detection.
  virtual void SetCounter(std::int32_t counter) = 0;
  // The clock panel shows the clock now, not at the next tick.
  virtual void ShowClockNow() = 0;
  // A notice in the message panel until the next display tick.
  virtual void ShowNotice(const std::string& text) = 0;
  virtual void SetCadenzPanelVisible(bool visible) = 0;
  // Play and Edit pressed from outside: the button goes down and its click
  // handler runs as if the program itself had pressed it, so that nothing
  // is poked back.
  virtual void PressPlay() = 0;
  virtual void PressEdit() = 0;
  // The millisecond clock that both programs read (CLOCK_MONOTONIC).
  virtual std::int64_t NowMs() = 0;
};

// Our conversation with cadenz AV's server.
class CadenzConversation {
 public:
  virtual ~CadenzConversation() = default;
  // Runs when an Open ends: whether cadenz AV is there and answered its
  // Freq item within the time limit, and that item's text.
  using OpenDone = std::function<void(bool answered, const std::string& freq)>;
  // Opens the conversation. May return before cadenz AV answered (a
  // cadenz AV that hangs must not hold up the program); done runs once,
  // then or later, unless the conversation is gone by then.
  virtual void Open(OpenDone done) = 0;
  virtual void Close() = 0;
  // Sends text into an item of cadenz AV. Does not wait for the answer
  // (which is not looked at); the bus drops it after CadenzPokeLimitMs.
  virtual void Poke(const std::string& item, const std::string& text) = 0;
};

enum class PokeOutcome { Done, UnknownItem, BadValue };

// A decimal integer with an optional sign, blanks around it allowed; empty
// when the text is no number or leaves the 64-bit range.
std::optional<std::int64_t> ParseDecimal(std::string_view text);

// "hh:mm:ss:mmm" of a ShowTime, the form cadenz AV's SetTime item takes.
std::string CadenzTimeText(ShowTime t);

// Where the window strip goes: left 0, 28 pixels above the desktop's
// bottom edge, the desktop's width; and the text poked to cadenz AV.
struct WindowStrip {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  std::string MoveText;
};
WindowStrip WindowStripFor(int desktop_width, int desktop_height, int window_height);

// No item name and no value of an item is longer than this; a longer text
// from outside is refused before anything keeps or reads it.
inline constexpr std::size_t MaxItemTextBytes = 256;
// Error texts quote a text from outside by this many bytes at most.
inline constexpr std::size_t QuotedTextBytes = 64;

// The start of a text from outside as an error quotes it.
std::string QuotedStart(const std::string& text);

// The message of a poke refused for a bad value.
std::string BadValueText(UiLanguage lang, const std::string& item, const std::string& text);
// The error of a poke or request of an item we do not have.
std::string UnknownItemText(const std::string& item);

class CadenzLink {
 public:
  CadenzLink(CadenzHost& host, CadenzConversation& conversation, std::int32_t& frequency, UiLanguage lang);

  bool Connected() const { return connected_; }

  // Server side. A poke of one of our items; `error` gets the message of a
  // refused one.
  PokeOutcome Poke(const std::string& item, const std::string& text, std::string* error);
  // The text an item holds (the last one poked into it); empty for an
  // item that does not exist.
  std::optional<std::string> Request(const std::string& item) const;

  // Client side. Asks cadenz AV for the conversation; Connected() and the
  // cadenz panel follow once it answered or the time limit passed.
  void ConnectCadenz();
  void Disconnect();
  // The selected cue's time in Edit mode (also the clock goes there).
  void SendClockToCadenz(ShowTime t);
  void PokePlay();
  void PokeStop();
  // The strip for the desktop; pokes "MoveWindow". The caller moves the window.
  WindowStrip BtnWndClick(int desktop_width, int desktop_height, int window_height);

 private:
  PokeOutcome SetLocChange(const std::string& text, std::string* error);
  PokeOutcome SetLocPlayChange(const std::string& text, std::string* error);
  PokeOutcome Refuse(const std::string& item, const std::string& text, std::string* error);
  void PokeIfOpen(const std::string& item, const std::string& text);

  CadenzHost& host_;
  CadenzConversation& conversation_;
  std::int32_t& frequency_;
  UiLanguage lang_;
  bool connected_ = false;
  // Counts the conversations asked for: an answer to an older one, or one
  // that comes after Disconnect, is not taken.
  unsigned openRequests_ = 0;
  // Tells an answer that comes late whether the link is still there.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::map<std::string, std::string> items_;
};

}  // namespace lumora

namespace lumora {

class CueTable;

// The cadenz panel's "Z" button: a blank line at the clock's time t,
// before the first cue not earlier than t. Returns its row, or -1 when the
// table holds 1999 cues already.
int InsertLineAtClock(CueTable& table, ShowTime t);

}  // namespace lumora
