// The stand-in show controller: what it does with the bytes it receives
// and what it sends back, with time given from outside so that it can be
// driven from a pty loop, from the simulated VEXIO card, or from a test.
//
// The line delivers at most 960 bytes a second: a byte counts as arrived
// (its start on the line) when it was handed over, but never sooner than
// 1/960 s after the byte before it. Bytes of a busy line that are handed
// over together, late, were held up on the way here and not on the line:
// they count as arrived at the line's rate up to their handing over. NUL bytes are ignored; a command acts, and is logged with its
// time, when its CR (or LF) arrives. Bytes waiting for the line are held
// in a receive buffer of ReceiveBufferBytes; what does not fit is dropped
// and counted in the log.
//
// While its clock runs (its own, a simulated tape, or time-code generation
// started by a T command) it sends '.' every 1/20 s and now and then a Z
// reply with the absolute time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace lumora {

struct CtlsimConfig {
  std::uint8_t HardwareType = 8;  // the G reply's first digit
  std::uint16_t HardwareVersion = 104;
  int VersionDigits = 3;  // hex digits of the version in the G reply
  enum class ClockMode { None, Internal, Tape } Clock = ClockMode::None;
  std::int32_t TapeStart = 0;    // ShowTime on the tape where it starts
  std::int64_t TapeDelayUs = 0;  // the tape starts this long after start-up
  std::int64_t TapeStopUs = -1;  // and stops this long after it started; -1 never
  int ZEveryMs = 1000;           // a Z reply this often while the clock runs; 0 never
  bool ZInSeconds = false;       // four-digit seconds instead of tenths
  int NakLine = 0;               // refuse this upload line (1 = the first after the opening); 0 none
};

struct LoggedCommand {
  // CLOCK_MONOTONIC microseconds at which its CR arrived by the line
  // model: never sooner than the line could have carried it.
  std::int64_t Us;
  std::string Text;  // without CR, NUL bytes dropped
  // Not a command but a note: this many bytes did not fit into the
  // receive buffer since the last note.
  std::uint64_t Dropped = 0;
  // When the CR was read, as handed to Feed, before the line model placed
  // it. A sender's own timing shows here; Us stands up to 1/32 closer to
  // the byte before it while the model catches up after a sender's burst,
  // and before ReadUs for a CR whose delivery was held up.
  std::int64_t ReadUs = 0;
};

// What the controller's receive buffer holds; more is dropped and counted.
inline constexpr std::size_t ReceiveBufferBytes = 8192;

// A memory slot as the directory reports it.
struct CtlsimSlot {
  std::string Name = "";  // up to 10 characters
  int Cues = 0;
  std::string Date = "01-Jan-26";
  bool ClockInt = false;
  std::string Tolerance = "  1";  // three characters, "0R3" for 0.3 s
  std::uint16_t Start = 0;
  std::vector<std::uint8_t> Records;  // the packed cues of the last upload, unscrambled
};

// What the commands received so far imply.
struct CtlsimState {
  std::uint16_t Lamps = 0, Snap = 0, Pulse = 0, Relays = 0, Estb = 0;
  std::array<std::uint8_t, 16> Slides{};
  std::array<std::uint8_t, 16> Level{};  // percent of the last fade, 100 after a toggle on
  std::uint8_t FreeRate = 0;
  int TimecodeInput = -1;  // from G (less 4) or [
  int Tolerance = -1;
  bool Released = false;
  bool Generating = false;
  bool ClockRunning = false;
  std::int32_t ClockSteps = 0;  // the controller's ShowTime
  unsigned Commands = 0;
  unsigned Telegrams = 0;
  unsigned Unknown = 0;
  unsigned UploadLinesTaken = 0;
  unsigned UploadLinesRefused = 0;
  std::uint64_t Dropped = 0;  // bytes the full receive buffer dropped
  int UploadSlot = -1;        // slot of the upload under way (from the erase line or the header's address)
  unsigned UploadsStored = 0;
};

class ControllerSim {
 public:
  ControllerSim(CtlsimConfig config, std::int64_t start_us);

  // Bytes handed to the controller's input at now_us; the line took them
  // at sent_us where the sender tells it (the simulated card, whose line
  // starts a byte when the program writes it), else at now_us.
  void Feed(const std::uint8_t* bytes, std::size_t count, std::int64_t now_us);
  void Feed(const std::uint8_t* bytes, std::size_t count, std::int64_t now_us, std::int64_t sent_us);
  // Does what is due up to now_us: takes in arrived bytes, runs the clock.
  void Advance(std::int64_t now_us);
  // When Advance has work next (INT64_MAX when nothing is pending).
  std::int64_t NextDue() const;

  // Bytes to send back, oldest first; taking them empties the queue.
  std::string TakeOutput();
  std::vector<LoggedCommand> TakeLog();
  // One JSON line per show stored into a slot, since the last call:
  //   {"stored":{"slot":2,"name":"DEMO","cues":3,"lines":1,"records":"HEX"}}
  // with the slot numbered as the directory shows it (1..4) and the
  // unscrambled cue records (cues + 1 of them) as hex.
  std::vector<std::string> TakeStored();

  const CtlsimState& state() const { return state_; }
  const std::vector<CtlsimSlot>& slots() const { return slots_; }
  // The state as one line of JSON.
  std::string StateJson() const;
  // The directory reply to "XFFFC" (four slots) or "XFFFE" (three).
  std::string DirectoryReply(bool four_slots) const;

 private:
  struct Arrival {
    std::uint8_t Byte;
    std::int64_t Ns;      // by the line model
    std::int64_t ReadNs;  // as handed over
  };
  void Take(const std::uint8_t* bytes, std::size_t count, std::int64_t read_ns, std::int64_t sent_ns,
            bool maybe_held_up);
  void TakeByte(const Arrival& a);
  // One command, by its letter; false when it is malformed or unknown.
  bool Act(const std::string& cmd, std::int64_t ns);
  bool ActLamps(const std::string& cmd);
  bool ActMask(const std::string& cmd);
  bool ActFreeRate(const std::string& cmd);
  bool ActTray(const std::string& cmd);
  bool ActTelegram(const std::string& cmd);
  bool ActTimecodeInput(const std::string& cmd);
  bool ActRelease(const std::string& cmd);
  bool ActTimecodeGeneration(const std::string& cmd, std::int64_t ns);
  bool ActMemory(const std::string& cmd);
  void ActUploadLine(const std::string& line);
  void StoreUpload();
  bool UploadInOwnFormat() const;
  void StartClock(std::int32_t steps, std::int64_t ns);
  void StepClock();

  CtlsimConfig config_;
  CtlsimState state_;
  std::vector<CtlsimSlot> slots_;
  std::deque<Arrival> input_;
  std::int64_t lineFreeNs_ = 0;
  // The line carried bytes back to back up to the last read.
  bool lineBusy_ = false;
  std::uint64_t droppedPending_ = 0;  // dropped since the last note in the log
  std::int64_t dropStartNs_ = 0;
  std::int64_t lastDropNs_ = 0;
  std::string current_;
  bool overlong_ = false;
  std::int64_t nextStepNs_ = 0;
  std::int64_t tapeStartNs_ = -1;
  std::int64_t tapeStopNs_ = -1;
  std::string output_;
  std::vector<LoggedCommand> log_;
  std::vector<std::string> stored_;
  // The upload under way, from its X3939/X3838 opening to the end line.
  struct Upload {
    bool Open = false;
    bool Flash = false;
    int Lines = 0;  // lines taken since the opening
    int DataLines = 0;
    std::vector<std::uint8_t> Data;  // data line bytes, unscrambled, in address order of arrival
    bool HaveHeader = false;
    std::array<std::uint8_t, 64> Header{};
  } upload_;
};

}  // namespace lumora
