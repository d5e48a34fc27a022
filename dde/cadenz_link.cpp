/*
 * Handles the items poked into this program and the conversation going the other way. Poke checks
 * length and name, stores the text and then runs the item's effect on the host: clock, play or
 * edit, notices. ArrLoad and ArrClose open and close the conversation through ConnectCadenz and
 * Disconnect, and outgoing pokes pass through PokeIfOpen, which drops them while connected_ is
 * false. The shared frequency_ converts positions to clock time; it can be set by a Freq poke or
 * by the answer to Open.
 */
#include "dde/cadenz_link.h"

#include <cstdio>

namespace lumora {

namespace {

constexpr const char* Items[] = {"SetLoc", "Freq", "ArrLoad", "ArrClose", "SetLocPlay", "Play", "Stop"};

bool IsItem(const std::string& item) {
  for (const char* name : Items)
    if (item == name) return true;
  return false;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Accepts blanks around the number and one sign directly before the digits: " -12 " gives -12,
// while "- 12", "12.5" and a lone sign give nullopt.
std::optional<std::int64_t> ParseDecimal(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Tested before multiplying, since signed overflow is undefined: v * 10 plus the digit fits
    // exactly when v is not above this quotient.
    if (v > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

// A step is 50 ms, widened to 64 bits before multiplying: t = 73225 is 3661250 ms and gives
// 01:01:01:250.
std::string CadenzTimeText(ShowTime t) {
  const std::int64_t m = static_cast<std::int64_t>(t) * 50;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%2.2lld:%2.2lld:%2.2lld:%3.3lld", static_cast<long long>(m / 3600000),
                static_cast<long long>((m % 3600000) / 60000), static_cast<long long>((m % 60000) / 1000),
                static_cast<long long>(m % 1000));
  return buf;
}

WindowStrip WindowStripFor(int desktop_width, int desktop_height, int window_height) {
  WindowStrip s;
  s.Left = 0;
  // A desktop of 1024 by 768 and a window 40 high give Top = 700 and MoveText "0,0,1024,700".
  s.Top = desktop_height - 28 - window_height;
  s.Width = desktop_width;
  s.MoveText = "0,0," + std::to_string(desktop_width) + "," + std::to_string(s.Top);
  return s;
}

std::string QuotedStart(const std::string& text) {
  if (text.size() <= QuotedTextBytes) return text;
  // Cut before a UTF-8 sequence that would be split.
  std::size_t n = QuotedTextBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n) + "...";
}

std::string UnknownItemText(const std::string& item) { return "no item " + QuotedStart(item); }

std::string BadValueText(UiLanguage lang, const std::string& item, const std::string& text) {
  const char* pattern =
      PickText(lang, "cadenz AV: ungültiger Wert für %s: \"%s\"", "cadenz AV: invalid value for %s: \"%s\"",
               "cadenz AV: ongeldige waarde voor %s: \"%s\"");
  // The text comes from outside; keep the notice short and printable.
  std::string shown;
  for (char c : text.substr(0, 40)) shown += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
  char buf[160];
  std::snprintf(buf, sizeof buf, pattern, QuotedStart(item).c_str(), shown.c_str());
  return buf;
}

CadenzLink::CadenzLink(CadenzHost& host, CadenzConversation& conversation, std::int32_t& frequency, UiLanguage lang)
    : host_(host), conversation_(conversation), frequency_(frequency), lang_(lang) {}

PokeOutcome CadenzLink::Refuse(const std::string& item, const std::string& text, std::string* error) {
  std::string message = BadValueText(lang_, item, text);
  host_.ShowNotice(message);
  if (error) *error = message;
  return PokeOutcome::BadValue;
}

PokeOutcome CadenzLink::Poke(const std::string& item, const std::string& text, std::string* error) {
  // Longer than any name or value: nothing of it is kept.
  if (item.size() > MaxItemTextBytes || text.size() > MaxItemTextBytes) return Refuse(item, text, error);
  if (!IsItem(item)) {
    if (error) *error = UnknownItemText(item);
    return PokeOutcome::UnknownItem;
  }
  // Stored before the effect runs, so Request returns the last text poked even when its handler
  // refuses it; Freq is answered from frequency_ instead.
  items_[item] = text;
  if (item == "SetLoc") return SetLocChange(text, error);
  if (item == "SetLocPlay") return SetLocPlayChange(text, error);
  if (item == "Freq") {
    std::optional<std::int64_t> f = ParseDecimal(text);
    // Zero or a small number is taken as it stands; SetLoc and SetLocPlay refuse to divide by it
    // later.
    frequency_ = (f && *f >= INT32_MIN && *f <= INT32_MAX) ? static_cast<std::int32_t>(*f) : DefaultCadenzFrequency;
    return PokeOutcome::Done;
  }
  if (item == "ArrLoad") {
    ConnectCadenz();
    host_.ShowNotice("Arrangement geöffnet.");
    return PokeOutcome::Done;
  }
  if (item == "ArrClose") {
    Disconnect();
    host_.ShowNotice("Arrangement geschlossen.");
    return PokeOutcome::Done;
  }
  // Only Play and Stop get this far. With another clock source they press nothing, yet the sender
  // still gets Done.
  if (host_.ClockSource() != ClockSourceCadenz) return PokeOutcome::Done;
  if (item == "Play") host_.PressPlay();
  if (item == "Stop") host_.PressEdit();
  return PokeOutcome::Done;
}

// A known item that was never poked gives an empty text; nullopt is kept for names not in Items.
std::optional<std::string> CadenzLink::Request(const std::string& item) const {
  if (!IsItem(item)) return std::nullopt;
  if (item == "Freq") return std::to_string(frequency_);
  auto it = items_.find(item);
  return it == items_.end() ? std::string() : it->second;
}

PokeOutcome CadenzLink::SetLocChange(const std::string& text, std::string* error) {
  // A text that is no number counts as position 0.
  std::int64_t position = ParseDecimal(text).value_or(0);
  // A second has 20 steps: at 44100 this is 2205, so position 88200 becomes step 40, two seconds.
  // From 0 to 19 the quotient is 0 and the poke is refused, which avoids a division by zero.
  const std::int32_t per_step = frequency_ / 20;
  if (per_step <= 0) return Refuse("SetLoc", text, error);
  std::int64_t t = position / per_step;
  // The clock has no time before 0 or after 24 hours.
  if (t < 0) t = 0;
  if (t > MaxShowTime) t = MaxShowTime;
  host_.SetClock(static_cast<ShowTime>(t));
  host_.ShowClockNow();
  return PokeOutcome::Done;
}

PokeOutcome CadenzLink::SetLocPlayChange(const std::string& text, std::string* error) {
  if (host_.ClockSource() != ClockSourceCadenz) return PokeOutcome::Done;
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return Refuse("SetLocPlay", text, error);
  std::optional<std::int64_t> stamp = ParseDecimal(std::string_view(text).substr(colon + 1, 20));
  const std::int64_t now = host_.NowMs();
  std::optional<std::int64_t> position = ParseDecimal(std::string_view(text).substr(0, colon - 1));
  if (!stamp || !position) return Refuse("SetLocPlay", text, error);
  const std::int32_t per_tenth = frequency_ / 100;
  if (per_tenth <= 0) return Refuse("SetLocPlay", text, error);
  // Wide arithmetic: ten times a position of an hour's samples is beyond
  // 32 bits. The counter stays within the clock's day.
  const std::int64_t elapsed = now - *stamp;
  if (elapsed > INT64_MAX / 4 || elapsed < -(INT64_MAX / 4) || *position > INT64_MAX / 40 ||
      *position < -(INT64_MAX / 40))
    return Refuse("SetLocPlay", text, error);
  std::int64_t counter = ((*position - elapsed) * 10) / per_tenth;
  if (counter < 0) counter = 0;
  counter = std::min(counter, CounterOfShowTime(MaxShowTime));
  host_.SetCounter(static_cast<std::int32_t>(counter));
  return PokeOutcome::Done;
}

void CadenzLink::ConnectCadenz() {
  // Each open or close takes a new number, so an answer counts only for the latest request: if
  // asked is 1 and Disconnect makes the count 2, the answer to 1 is dropped.
  const unsigned asked = ++openRequests_;
  std::weak_ptr<int> alive = alive_;
  conversation_.Open([this, asked, alive](bool answered, const std::string& freq) {
    // alive is tested first: once the link is gone, its members must not be touched, not even to
    // read openRequests_.
    if (alive.expired() || asked != openRequests_) return;
    connected_ = answered;
    if (connected_) {
      std::optional<std::int64_t> f = ParseDecimal(freq);
      frequency_ = (f && *f >= INT32_MIN && *f <= INT32_MAX) ? static_cast<std::int32_t>(*f) : DefaultCadenzFrequency;
    }
    host_.SetCadenzPanelVisible(connected_);
  });
}

void CadenzLink::Disconnect() {
  ++openRequests_;  // an answer still under way opens nothing
  if (connected_) conversation_.Close();
  connected_ = false;
  host_.SetCadenzPanelVisible(false);
}

void CadenzLink::PokeIfOpen(const std::string& item, const std::string& text) {
  if (connected_) conversation_.Poke(item, text);
}

// Works in edit mode only. External timecode as the source blocks it, and so does cadenz as the
// source without a conversation. With other sources the clock is set even when nothing is
// connected, and just the poke is dropped.
void CadenzLink::SendClockToCadenz(ShowTime t) {
  if (!host_.EditMode()) return;
  const std::uint8_t source = host_.ClockSource();
  if (source == ClockSourceTcExt || (source == ClockSourceCadenz && !connected_)) return;
  host_.SetClock(t);
  PokeIfOpen("SetTime", CadenzTimeText(t));
}

void CadenzLink::PokePlay() { PokeIfOpen("Play", ""); }
void CadenzLink::PokeStop() { PokeIfOpen("Stop", ""); }

WindowStrip CadenzLink::BtnWndClick(int desktop_width, int desktop_height, int window_height) {
  WindowStrip s = WindowStripFor(desktop_width, desktop_height, window_height);
  PokeIfOpen("MoveWindow", s.MoveText);
  return s;
}

}  // namespace lumora

#include "show/cue_table.h"
#include "show/show_time.h"

namespace lumora {

// Relies on the cues being in time order: the new line goes before the first cue not earlier than
// t. With times 10, 20, 20, 30 and t = 20 it lands at index 1, ahead of both equal cues. Returns
// that index, or -1 when the table already holds 1999 cues.
int InsertLineAtClock(CueTable& table, ShowTime t) {
  const std::uint16_t n = table.CueCount();
  if (n >= 1999) return -1;
  std::uint16_t i = 0;
  while (i < n && table[i].Time < t) ++i;
  table.MoveCues(i, n, static_cast<std::uint16_t>(i + 1));  // the entry row moves too
  table.SetCueCount(static_cast<std::uint16_t>(n + 1));
  CueRecord blank = BlankCue();
  blank.Time = t;
  table[i] = blank;
  table.NotifyRowsChanged(i, static_cast<std::uint16_t>(n + 1));
  table.SetModified(true);
  return i;
}

}  // namespace lumora
