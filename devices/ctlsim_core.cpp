#include "devices/ctlsim_core.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>

#include "base/hex_digits.h"
#include "base/json_text.h"
#include "controller/scramble_table.h"

namespace lumora {

namespace {

constexpr std::int64_t ByteNs = 1'000'000'000 / 960;  // one byte slot at 9600 baud
// How much sooner than one byte slot after the one before a byte may be
// taken to have arrived: see Feed.
constexpr std::int64_t CatchUpNs = ByteNs / 32;
constexpr std::int64_t StepNs = 50'000'000;           // one ShowTime step
constexpr std::size_t LongestCommand = 1024;          // longer text is garbage
constexpr std::int64_t DropQuietNs = 100'000'000;     // a flood has ended after this long without a drop
constexpr std::int64_t DropReportNs = 1'000'000'000;  // during a flood, one log line a second

// The value of text[pos, pos+n) as uppercase hex; -1 when it is not.
long HexField(const std::string& text, std::size_t pos, std::size_t n) {
  if (pos + n > text.size()) return -1;
  long v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    int d = UpperHexDigitValue(text[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

std::string Hex(unsigned v, int digits) {
  std::string s(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = HexDigit(v);
  return s;
}

std::string Fit(const std::string& s, std::size_t width) {
  std::string r = s.substr(0, width);
  r.resize(width, ' ');
  return r;
}

bool FourSlotFamily(std::uint8_t type) { return type == 7 || type == 8; }

}  // namespace

ControllerSim::ControllerSim(CtlsimConfig config, std::int64_t start_us) : config_(config) {
  std::int64_t start_ns = start_us * 1000;
  lineFreeNs_ = start_ns - ByteNs;
  slots_.resize(4);
  const std::uint16_t flash[4] = {0x0000, 0x4000, 0x8000, 0xC000};
  const std::uint16_t eeprom[4] = {0x0100, 0x5500, 0xAA00, 0xFFFF};
  for (int i = 0; i < 4; ++i)
    slots_[static_cast<std::size_t>(i)].Start = FourSlotFamily(config_.HardwareType) ? flash[i] : eeprom[i];
  if (config_.Clock == CtlsimConfig::ClockMode::Internal) StartClock(0, start_ns);
  if (config_.Clock == CtlsimConfig::ClockMode::Tape) tapeStartNs_ = start_ns + config_.TapeDelayUs * 1000;
}

void ControllerSim::Feed(const std::uint8_t* bytes, std::size_t count, std::int64_t now_us) {
  Take(bytes, count, now_us * 1000, now_us * 1000, true);
}

void ControllerSim::Feed(const std::uint8_t* bytes, std::size_t count, std::int64_t now_us, std::int64_t sent_us) {
  Take(bytes, count, now_us * 1000, sent_us * 1000, false);
}

void ControllerSim::Take(const std::uint8_t* bytes, std::size_t count, std::int64_t read_ns, std::int64_t ns,
                         bool maybe_held_up) {
  // Bytes of a line that was busy up to the last read, coming together now,
  // were held up on the way to this process (a pty passes its bytes on
  // through a kernel worker that a busy machine may not run for tens of
  // milliseconds), not on the line: the line carried them meanwhile, so
  // they are placed back at its rate to end with this read, never closer
  // than a slot to the byte before. Otherwise the model would run ahead of
  // the sender by the whole hold-up and, catching up only slowly, stamp
  // every byte for a second or more after it late. Bytes after a quiet
  // line are a sender's burst and take the line from now on, and so do
  // bytes whose sending time the sender tells.
  const std::int64_t from = maybe_held_up && lineBusy_ && count > 1
                                ? ns - static_cast<std::int64_t>(std::min(count, ReceiveBufferBytes) - 1) * ByteNs
                                : ns;
  for (std::size_t i = 0; i < count; ++i) {
    // A full receive buffer drops what comes, as the controller's own
    // does; what it holds is through within seconds, so a command sent
    // after a flood is still answered.
    if (input_.size() >= ReceiveBufferBytes) {
      if (droppedPending_ == 0) dropStartNs_ = read_ns;
      droppedPending_ += count - i;
      state_.Dropped += count - i;
      lastDropNs_ = read_ns;
      break;
    }
    // A pty has no baud rate: bytes that come faster than the line could
    // carry them are spread at its rate. A byte that is read late (this
    // process woke late) must not delay every byte after it for as long as
    // the line stays busy, which in a show is for good: a byte read on its
    // own may follow the one before by 1/32 less than a slot, a rate error
    // a receiver takes, so that a paced sender's bytes are soon stamped at
    // their reading again. Bytes read together keep the exact rate.
    const std::int64_t spacing = i == 0 ? ByteNs - CatchUpNs : ByteNs;
    const std::int64_t at = std::max(from + static_cast<std::int64_t>(i) * ByteNs, lineFreeNs_ + spacing);
    // The line stays busy while it is never quiet for two byte times.
    if (i == 0) lineBusy_ = at - lineFreeNs_ < 2 * ByteNs;
    lineFreeNs_ = at;
    input_.push_back({bytes[i], at, read_ns});
  }
}

std::int64_t ControllerSim::NextDue() const {
  std::int64_t due = LLONG_MAX;
  if (!input_.empty()) due = input_.front().Ns;
  if (state_.ClockRunning) due = std::min(due, nextStepNs_);
  if (tapeStartNs_ >= 0) due = std::min(due, tapeStartNs_);
  if (tapeStopNs_ >= 0) due = std::min(due, tapeStopNs_);
  if (droppedPending_ > 0) due = std::min(due, std::min(lastDropNs_ + DropQuietNs, dropStartNs_ + DropReportNs));
  return due == LLONG_MAX ? LLONG_MAX : due / 1000;
}

void ControllerSim::Advance(std::int64_t now_us) {
  std::int64_t now = now_us * 1000;
  if (droppedPending_ > 0 && (now >= lastDropNs_ + DropQuietNs || now >= dropStartNs_ + DropReportNs)) {
    LoggedCommand note{now_us, {}};
    note.Dropped = droppedPending_;
    log_.push_back(note);
    droppedPending_ = 0;
  }
  for (;;) {
    std::int64_t byte_at = input_.empty() ? LLONG_MAX : input_.front().Ns;
    std::int64_t step_at = state_.ClockRunning ? nextStepNs_ : LLONG_MAX;
    std::int64_t tape_at = tapeStartNs_ >= 0 ? tapeStartNs_ : LLONG_MAX;
    std::int64_t stop_at = tapeStopNs_ >= 0 ? tapeStopNs_ : LLONG_MAX;
    std::int64_t next = std::min({byte_at, step_at, tape_at, stop_at});
    if (next > now) break;
    if (next == tape_at) {
      tapeStartNs_ = -1;
      StartClock(config_.TapeStart, tape_at);
      if (config_.TapeStopUs >= 0) tapeStopNs_ = tape_at + config_.TapeStopUs * 1000;
    } else if (next == step_at) {
      // A step due at the very moment the tape stops is still on it.
      StepClock();
    } else if (next == stop_at) {
      // The tape stops: the time code ends with it.
      tapeStopNs_ = -1;
      state_.ClockRunning = false;
    } else {
      const Arrival a = input_.front();
      input_.pop_front();
      TakeByte(a);
    }
  }
}

void ControllerSim::StartClock(std::int32_t steps, std::int64_t ns) {
  state_.ClockRunning = true;
  state_.ClockSteps = steps;
  nextStepNs_ = ns + StepNs;
  if (config_.ZEveryMs > 0) {
    output_ += config_.ZInSeconds ? "Z" + Hex(static_cast<unsigned>(steps / 20), 4)
                                  : "Z" + Hex(static_cast<unsigned>(steps / 2), 5);
    output_ += '\r';
  }
}

void ControllerSim::StepClock() {
  ++state_.ClockSteps;
  nextStepNs_ += StepNs;
  output_ += '.';
  int every = config_.ZEveryMs / 50;
  if (every > 0 && state_.ClockSteps % every == 0) {
    std::int32_t t = state_.ClockSteps;
    output_ +=
        config_.ZInSeconds ? "Z" + Hex(static_cast<unsigned>(t / 20), 4) : "Z" + Hex(static_cast<unsigned>(t / 2), 5);
    output_ += '\r';
  }
}

void ControllerSim::TakeByte(const Arrival& a) {
  const std::uint8_t b = a.Byte;
  if (b == 0) return;
  // LF ends a command as CR does: a sender's CR LF must not glue an LF
  // to the front of the next command.
  if (b != '\r' && b != '\n') {
    if (current_.size() < LongestCommand) {
      current_ += static_cast<char>(b);
    } else {
      overlong_ = true;
    }
    return;
  }
  std::string cmd;
  cmd.swap(current_);
  bool garbage = overlong_;
  overlong_ = false;
  if (cmd.empty()) return;  // the empty lines of Reset and of grouped O lines
  LoggedCommand logged{a.Ns / 1000, cmd};
  logged.ReadUs = a.ReadNs / 1000;
  log_.push_back(std::move(logged));
  ++state_.Commands;
  if (garbage || !Act(cmd, a.Ns)) ++state_.Unknown;
}

bool ControllerSim::Act(const std::string& c, std::int64_t ns) {
  switch (c[0]) {
    case 'H':
    case 'I':
    case 'J': return ActLamps(c);
    case 'K':
    case 'L':
    case 'M':
    case 'R':
    case 'S':
    case '\\': return ActMask(c);
    case 'N': return ActFreeRate(c);
    case 'O':
    case 'P': return ActTray(c);
    case 'Y': return ActTelegram(c);
    case 'G':
    case '[': return ActTimecodeInput(c);
    case 'Q': return ActRelease(c);
    case 'T': return ActTimecodeGeneration(c, ns);
    case 'X': return ActMemory(c);
    case ':': ActUploadLine(c); return true;  // answered with Y or N, never unknown
    default: return false;
  }
}

// H toggles lamps, I dissolves (the projectors going dark advance one
// slide), J fades to a level or, with 00, stops a fade. Each ends an
// established state and a release.
bool ControllerSim::ActLamps(const std::string& c) {
  const std::size_t size = c[0] == 'J' ? 7 : 6;
  const long m = c.size() == size ? HexField(c, 1, 4) : -1;
  if (m < 0) return false;
  const auto mask = static_cast<std::uint16_t>(m);
  CtlsimState& s = state_;
  auto each = [&](auto&& act) {
    for (std::size_t p = 0; p < 16; ++p)
      if ((mask >> p) & 1u) act(p, ((s.Lamps >> p) & 1u) != 0);
  };
  switch (c[0]) {
    case 'H':
      s.Lamps ^= mask;
      each([&](std::size_t p, bool lit) { s.Level[p] = lit ? 100 : 0; });
      break;
    case 'I':
      each([&](std::size_t p, bool lit) {
        if (lit) s.Slides[p] = static_cast<std::uint8_t>((s.Slides[p] + 1) % 81);
        s.Level[p] = lit ? 0 : 100;
      });
      s.Lamps ^= mask;
      break;
    default: {
      const int rate = UpperHexDigitValue(c[5]), level = UpperHexDigitValue(c[6]);
      if (rate < 0 || level < 0) return false;
      if (rate == 0 && level == 0) return true;
      s.Lamps |= mask;
      each([&](std::size_t p, bool) { s.Level[p] = static_cast<std::uint8_t>(std::min(level, 10) * 10); });
      break;
    }
  }
  s.Estb &= static_cast<std::uint16_t>(~mask);
  s.Released = false;
  return true;
}

// The commands that set one state mask: R the lamps, S snap, \ the
// established state, M the relays, K and L start and end pulses.
bool ControllerSim::ActMask(const std::string& c) {
  const std::size_t size = c[0] == 'K' ? 7 : 5;
  const long m = c.size() == size ? HexField(c, 1, 4) : -1;
  if (m < 0) return false;
  const auto mask = static_cast<std::uint16_t>(m);
  CtlsimState& s = state_;
  switch (c[0]) {
    case 'K': s.Pulse |= mask; break;
    case 'L': s.Pulse &= static_cast<std::uint16_t>(~mask); break;
    case 'M': s.Relays = mask; break;
    case 'R': s.Lamps = mask; break;
    case 'S': s.Snap = mask; break;
    default: s.Estb = mask; break;
  }
  return true;
}

bool ControllerSim::ActFreeRate(const std::string& c) {
  const long v = HexField(c, 1, 2);
  if (c.size() != 3 || v < 0) return false;
  state_.FreeRate = static_cast<std::uint8_t>(v);
  return true;
}

// P and O set a projector's tray position; O with no position homes it.
bool ControllerSim::ActTray(const std::string& c) {
  const int p = c.size() >= 2 ? UpperHexDigitValue(c[1]) : -1;
  if (p < 0) return false;
  auto& slide = state_.Slides[static_cast<std::size_t>(p)];
  if (c[0] == 'O' && c.size() == 2) {
    slide = 0;
    return true;
  }
  const long v = HexField(c, 2, 2);
  if (c.size() != 4 || v < 0) return false;
  slide = static_cast<std::uint8_t>(v);
  return true;
}

bool ControllerSim::ActTelegram(const std::string& c) {
  if (c.size() != 6 || HexField(c, 1, 5) < 0) return false;
  ++state_.Telegrams;
  return true;
}

// G and [ choose the time-code input and the tolerance; G also asks for
// the identification.
bool ControllerSim::ActTimecodeInput(const std::string& c) {
  const long input = HexField(c, 1, 1), tolerance = HexField(c, 2, 2);
  if (c.size() != 4 || input < 0 || tolerance < 0) return false;
  state_.TimecodeInput = static_cast<int>(c[0] == 'G' ? input - 4 : input);
  state_.Tolerance = static_cast<int>(tolerance);
  if (c[0] == 'G') {
    output_ += 'G';
    output_ += HexDigit(config_.HardwareType);
    if (config_.VersionDigits > 0) output_ += Hex(config_.HardwareVersion, config_.VersionDigits);
    output_ += '\r';
  }
  return true;
}

bool ControllerSim::ActRelease(const std::string& c) {
  if (c.size() != 1) return false;
  CtlsimState& s = state_;
  s.Released = true;
  s.Lamps = s.Snap = s.Pulse = s.Relays = s.Estb = 0;
  return true;
}

// T starts generating time code from a ShowTime; TFFFFF stops it.
bool ControllerSim::ActTimecodeGeneration(const std::string& c, std::int64_t ns) {
  if (c == "TFFFFF") {
    state_.Generating = false;
    state_.ClockRunning = false;
    return true;
  }
  const long from = HexField(c, 1, 6);
  if (c.size() != 7 || from < 0) return false;
  state_.Generating = true;
  StartClock(static_cast<std::int32_t>(from), ns);
  return true;
}

// The memory directory requests and the opening of an upload.
bool ControllerSim::ActMemory(const std::string& c) {
  if (c == "XFFFC" || c == "XFFFE") {
    output_ += DirectoryReply(c == "XFFFC");
    return true;
  }
  if (c == "X3939" || c == "X3838") {
    upload_ = Upload{};
    upload_.Open = true;
    upload_.Flash = c == "X3939";
    state_.UploadSlot = -1;
    return true;
  }
  return false;
}

// Intel-HEX-style lines: ':' then hex byte pairs (length, address high and
// low, record type, data, checksum), the bytes after the colon summing to 0
// modulo 256. A good line is acknowledged with 'Y', any other with 'N'.
//
// Within an upload the flash family (opened with X3939) names its slot in
// the erase line's sector word and sends plain data and the header at
// 7FC0; the EEPROM family (X3838) sends scrambled data and its header at
// 8A00 + slot × 64. The end line stores the show into the slot.
void ControllerSim::ActUploadLine(const std::string& line) {
  std::vector<std::uint8_t> bytes;
  bool ok = line.size() >= 11 && (line.size() - 1) % 2 == 0;
  for (std::size_t i = 1; ok && i + 1 < line.size(); i += 2) {
    long v = HexField(line, i, 2);
    if (v < 0) ok = false;
    bytes.push_back(static_cast<std::uint8_t>(v));
  }
  if (ok) ok = bytes[0] == bytes.size() - 5;
  if (ok) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    ok = (sum & 0xFF) == 0;
  }
  const int number = upload_.Open ? ++upload_.Lines : 0;
  if (ok && config_.NakLine > 0 && number == config_.NakLine) ok = false;
  if (ok && !UploadInOwnFormat()) ok = false;
  if (!ok) {
    ++state_.UploadLinesRefused;
    output_ += 'N';
    return;
  }
  ++state_.UploadLinesTaken;
  output_ += 'Y';
  const std::uint8_t length = bytes[0];
  const std::uint8_t type = bytes[3];
  const std::uint16_t address = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
  const std::uint8_t* data = bytes.data() + 4;
  if (type == 0xB1 && line.rfind(":1E0000B1", 0) == 0 && line.size() == 71) {
    // The sector word stands at a fixed place of the line's text.
    long sector = HexField(line, 60, 4);
    const std::uint16_t sectors[4] = {0x2018, 0x2810, 0x3008, 0x3800};
    state_.UploadSlot = -1;
    for (int i = 0; i < 4; ++i)
      if (sectors[i] == sector) state_.UploadSlot = i;
    return;
  }
  if (!upload_.Open) return;
  if (type == 0x01) {
    StoreUpload();
    upload_ = Upload{};
    return;
  }
  if (type != 0) return;
  if (length == 64) {
    ++upload_.DataLines;
    for (std::size_t i = 0; i < 64; ++i)
      upload_.Data.push_back(upload_.Flash ? data[i] : static_cast<std::uint8_t>(data[i] ^ ScrambleTable[i]));
    return;
  }
  const bool flash_header = upload_.Flash && address == 0x7FC0 && length == 0x36;
  const bool eeprom_header = !upload_.Flash && (address & 0xFF00) == 0x8A00 && length == 0x37;
  if (!flash_header && !eeprom_header) return;
  upload_.Header.fill(0);
  for (std::size_t i = 0; i < length; ++i)
    upload_.Header[i] = upload_.Flash ? data[i] : static_cast<std::uint8_t>(data[i] ^ ScrambleTable[i]);
  upload_.HaveHeader = true;
  if (eeprom_header) state_.UploadSlot = (address & 0xFF) / 64;
}

// A controller takes only its own family's upload: records of the other
// size, scrambled or not, would be stored as garbage.
bool ControllerSim::UploadInOwnFormat() const {
  return !upload_.Open || upload_.Flash == FourSlotFamily(config_.HardwareType);
}

void ControllerSim::StoreUpload() {
  const int slot_index = state_.UploadSlot;
  const int slots = FourSlotFamily(config_.HardwareType) ? 4 : 3;
  if (!upload_.HaveHeader || slot_index < 0 || slot_index >= slots) return;
  const std::uint8_t* h = upload_.Header.data();
  CtlsimSlot& slot = slots_[static_cast<std::size_t>(slot_index)];
  std::string text(reinterpret_cast<const char*>(h + 6), 48);
  slot.Cues = h[0] | h[1] << 8;
  slot.ClockInt = h[2] == 1;
  slot.Name = text.substr(0, 10);
  while (!slot.Name.empty() && slot.Name.back() == ' ') slot.Name.pop_back();
  slot.Date = text.substr(20, 9);
  slot.Tolerance = text.substr(44, 3);
  const std::size_t size = upload_.Flash ? 10 : 7;
  const std::size_t keep = std::min(upload_.Data.size(), static_cast<std::size_t>(slot.Cues + 1) * size);
  slot.Records.assign(upload_.Data.begin(), upload_.Data.begin() + static_cast<std::ptrdiff_t>(keep));
  ++state_.UploadsStored;
  std::string hex;
  for (std::uint8_t b : slot.Records) hex += Hex(b, 2);
  stored_.push_back("{\"stored\":{\"slot\":" + std::to_string(slot_index + 1) + ",\"name\":" + JsonString(slot.Name) +
                    ",\"cues\":" + std::to_string(slot.Cues) + ",\"lines\":" + std::to_string(upload_.DataLines) +
                    ",\"records\":\"" + hex + "\"}}");
}

std::vector<std::string> ControllerSim::TakeStored() {
  std::vector<std::string> r;
  r.swap(stored_);
  return r;
}

std::string ControllerSim::DirectoryReply(bool four_slots) const {
  int n = four_slots ? 4 : 3;
  std::string r(1, static_cast<char>(16 - n));
  for (int j = 0; j < n; ++j) {
    const CtlsimSlot& s = slots_[static_cast<std::size_t>(j)];
    char cues[8];
    std::snprintf(cues, sizeof cues, "%4d", s.Cues % 10000);
    std::string e;
    e += static_cast<char>('1' + j);
    e += "   ";
    e += Fit(s.Name, 10);
    e += cues;
    e += " Cues ";
    e += Fit(s.Date, 9);
    e += "  CLK=";
    e += s.ClockInt ? "int" : "ext";
    e += "  TCT=";
    e += Fit(s.Tolerance, 3);
    e += "s ";
    e += Hex(s.Start, 4) + Hex(s.Start, 4) + " ";
    r += e;  // 62 characters
  }
  return r;
}

std::string ControllerSim::TakeOutput() {
  std::string r;
  r.swap(output_);
  return r;
}

std::vector<LoggedCommand> ControllerSim::TakeLog() {
  std::vector<LoggedCommand> r;
  r.swap(log_);
  return r;
}

std::string ControllerSim::StateJson() const {
  const CtlsimState& s = state_;
  std::string j = "{";
  auto field = [&](const char* name, const std::string& value) {
    if (j.size() > 1) j += ',';
    j += '"';
    j += name;
    j += "\":";
    j += value;
  };
  field("lamps", JsonString(Hex(s.Lamps, 4)));
  field("snap", JsonString(Hex(s.Snap, 4)));
  field("pulse", JsonString(Hex(s.Pulse, 4)));
  field("relays", JsonString(Hex(s.Relays, 4)));
  field("estb", JsonString(Hex(s.Estb, 4)));
  std::string slides = "[", levels = "[";
  for (int p = 0; p < 16; ++p) {
    slides += (p ? "," : "") + std::to_string(s.Slides[static_cast<std::size_t>(p)]);
    levels += (p ? "," : "") + std::to_string(s.Level[static_cast<std::size_t>(p)]);
  }
  field("slides", slides + "]");
  field("levels", levels + "]");
  field("free_rate", std::to_string(s.FreeRate));
  field("timecode_input", std::to_string(s.TimecodeInput));
  field("tolerance", std::to_string(s.Tolerance));
  field("released", s.Released ? "true" : "false");
  field("generating", s.Generating ? "true" : "false");
  field("clock_running", s.ClockRunning ? "true" : "false");
  field("clock_steps", std::to_string(s.ClockSteps));
  field("commands", std::to_string(s.Commands));
  field("telegrams", std::to_string(s.Telegrams));
  field("unknown", std::to_string(s.Unknown));
  field("dropped", std::to_string(s.Dropped));
  field("upload_lines_taken", std::to_string(s.UploadLinesTaken));
  field("upload_lines_refused", std::to_string(s.UploadLinesRefused));
  field("uploads_stored", std::to_string(s.UploadsStored));
  std::string slots = "[";
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const CtlsimSlot& sl = slots_[i];
    slots += (i ? "," : "");
    slots += "{\"name\":" + JsonString(sl.Name) + ",\"cues\":" + std::to_string(sl.Cues) +
             ",\"date\":" + JsonString(sl.Date) + ",\"clk\":" + JsonString(sl.ClockInt ? "int" : "ext") +
             ",\"tct\":" + JsonString(sl.Tolerance) + ",\"start\":" + JsonString(Hex(sl.Start, 4)) + "}";
  }
  field("slots", slots + "]");
  return j + "}";
}

}  // namespace lumora
