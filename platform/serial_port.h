// A serial line to the show controller, 9600 baud 8N1, on a tty device.
//
// The transmit queue lives in this process, not in the kernel: a writer
// thread keeps a schedule of byte slots at the line's rate, 960 bytes a
// second, and the count of bytes still queued is the count of bytes whose
// slots have not begun. It is therefore exact also on a pty or a USB
// adapter, whose kernel buffers swallow everything at once and cannot say
// what is still on its way. The paced sending of cues depends on that
// count.
//
// How the bytes reach the device follows from what the device is (see
// SerialWriteStrategy): a UART clocks its bytes out itself, one after the
// other at exactly the line's rate, so everything queued is handed to it
// in one write and its own clock places each byte into its slot; a pty or
// a USB adapter passes on whatever it is given at once, so the writer
// hands it each byte at the start of its slot. The bytes and their slots
// are the same either way; only the number of writes (and wake-ups) is not.
//
// A port is opened exclusively (TIOCEXCL and an flock on the device), so a
// second program, or a second open in this one, finds it busy.
//
// All calls except the writer thread's work come from one thread.
//
// A line that goes away (its far end closed, the adapter pulled) is found
// by the writer, from a failed write or, while it has nothing to send, from
// the device's hang-up, which it sleeps on; LineLost() and LossText() then
// say so. Whoever
// drives the line asks them, and opens the port again to go on.
//
// The writer thread keeps the line's schedule as the 10 ms tick keeps the
// show clock: real-time priority when the system allows it, absolute
// CLOCK_MONOTONIC deadlines, and nothing in its loop that allocates or
// waits on anything but the next slot (the queue is a fixed ring, and the
// device is written outside the lock).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace lumora {

inline constexpr std::size_t SerialTransmitCapacity = 4096;
inline constexpr int SerialBytesPerSecond = 960;

enum class SerialOpenError { None, Missing, Busy, NotATerminal, Failed };

// What sits behind a tty device, as far as the pacing of its bytes goes.
enum class SerialDeviceKind {
  Pty,         // a pseudo terminal: bytes pass at once, no line clock
  UsbAdapter,  // a USB serial adapter: bytes wait in its own buffer, unseen
  Uart,        // a serial port chip on the machine, clocking out its bytes
  Unknown,
};

// The device's kind from what the system says about it: the major device
// number of the tty; the resolved path of its entry under
// /sys/dev/char/MAJOR:MINOR (empty when it has none, as a pty); the port
// type the serial driver reports for it (TIOCGSERIAL; 0 unknown, -1 when
// the driver does not answer). Pty slaves have the majors 136..143 (and 3
// for the old BSD ones) and no sysfs entry; a USB adapter's entry lies
// below a USB device; a UART is a port the serial driver knows a chip
// type for.
SerialDeviceKind ClassifySerialDevice(unsigned major, const std::string& sysfs_path, int uart_type);
// The kind of the open tty fd, asked of the system as above.
SerialDeviceKind ProbeSerialDevice(int fd);

// How the writer hands bytes to the device.
enum class SerialWriteStrategy {
  Slots,   // one write per byte slot, at the slot's start
  Device,  // everything queued in one write; the device's clock paces it
};

// Which strategy a port uses: chosen from the device's kind, or set
// (lumora.ini [Ports] Pacing=auto|device|program).
enum class SerialPacingChoice { Auto, Device, Program };

// Only a UART paces by itself in a way the schedule can rely on; on
// everything else, an unknown device included, the program keeps the
// slots.
SerialWriteStrategy ChooseWriteStrategy(SerialPacingChoice choice, SerialDeviceKind kind);

// The show's cue moments are 50 ms apart, and 50 ms are exactly 48 byte
// slots at 9600 baud. So a slot schedule laid on a grid through one cue
// moment has a slot beginning at every cue moment: the grid's slots begin
// at grid + k × 1/960 s for every whole k, counted exactly in 50 ms steps.
inline constexpr std::int64_t SlotGridStepNs = 50'000'000;
inline constexpr std::uint32_t SlotsPerGridStep = 48;
static_assert(SlotGridStepNs * SerialBytesPerSecond == std::int64_t{SlotsPerGridStep} * 1'000'000'000);

// One slot of such a grid: the Index-th slot after Base, a grid step's
// start (Index 0..47).
struct GridSlot {
  std::int64_t Base;
  std::uint32_t Index;
  // When slot Index + k after Base begins (CLOCK_MONOTONIC ns).
  std::int64_t StartNs(std::uint64_t k = 0) const;
};
// The first slot of the grid through grid_ns that begins at or after
// from_ns (either may lie before the other).
GridSlot FirstSlotOnGrid(std::int64_t grid_ns, std::int64_t from_ns);

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the device raw at 9600 baud 8N1 without flow control, takes the
  // exclusive lock and drops whatever was waiting in both directions.
  // Returns false when it is missing, busy or no terminal; Error() says
  // which and ErrorText() gives the system's reason. The write strategy is
  // chosen here, from the device's kind and the pacing choice.
  bool Open(const std::string& path);
  // The pacing choice for the next Open (Auto until set).
  void SetPacingChoice(SerialPacingChoice choice) { pacingChoice_ = choice; }
  // Of the open port (Unknown and Slots while closed).
  SerialDeviceKind DeviceKind() const { return kind_; }
  SerialWriteStrategy WriteStrategy() const { return strategy_; }
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  SerialOpenError Error() const { return error_; }
  const std::string& ErrorText() const { return errorText_; }

  // Bytes queued whose slots have not begun yet (0 when closed): those not
  // yet handed to the device, and those handed to a self-pacing device
  // ahead of their slots.
  std::size_t TransmitQueueCount();
  // Drops the queued bytes and what the driver still holds (a UART's
  // hardware FIFO, up to 16 bytes, still goes out).
  void FlushTransmit();
  // Queues the bytes, waiting until the queue has room for all of them, at
  // most timeout. False when closed, when count exceeds the queue's
  // capacity, or when the room did not come in time (nothing is queued).
  bool Write(const std::uint8_t* bytes, std::size_t count, std::chrono::milliseconds timeout);
  // Waits until every queued byte has gone out (the last byte's slot
  // began, or with the device's own pacing, ended), at most timeout. True
  // when the queue is empty (also when closed).
  bool WaitTransmitEmpty(std::chrono::milliseconds timeout);

  // Bytes received and not yet read (0 when closed or lost).
  std::size_t ReceiveQueueCount();
  // The next received byte; 0 when none is waiting. An I/O error (the
  // device gone) marks the line lost.
  std::uint8_t ReadByte();
  // Drops what was received and not yet read.
  void FlushReceive();

  // The CLOCK_MONOTONIC time (ns) at which a byte queued now, behind
  // everything already queued, begins on the line, as the writer's slot
  // schedule has it; nullopt when closed. Paced sending places a command
  // into the slot of its cue's moment by this.
  std::optional<std::int64_t> SlotAfterQueueNs();
  // Lays each new run of the slot schedule (the first byte after the line
  // was idle) on the slot grid through grid_ns, a cue moment of the show
  // (see FirstSlotOnGrid); the run then begins with the grid's next slot
  // rather than whenever the writer gets to it. nullopt: runs begin as
  // soon as the line is free (where no cue moments are known). A run under
  // way keeps its slots; the next one follows the new grid.
  void SetSlotGrid(std::optional<std::int64_t> grid_ns);
  // The bytes not yet handed to the device begin a new run on the grid
  // now, behind those handed over: for bytes queued before the grid was
  // known, such as those written just before the show clock started. The
  // bytes stay the same; the line rests for less than a slot in front of
  // them. Only where the program keeps the slots: a self-pacing device
  // holds the bytes already, and its next run follows the grid.
  void MoveQueuedOntoGrid();

  // True once the line went away: a write failed for good, or the device
  // hung up (the program at its far end ended, a USB adapter was pulled).
  // What was queued is dropped then and every write is refused, so that
  // nobody waits for bytes that can no longer leave; the port stays open
  // until it is closed or opened again.
  bool LineLost();
  // Why, in the system's words ("Input/output error"); empty while the
  // line is up.
  std::string LossText();

  // For measurements: called by the writer thread after each write to the
  // device, with the CLOCK_MONOTONIC time (ns) just before the write and
  // the bytes written (with the Device strategy a write carries many
  // slots' bytes, ahead of their slots). It must neither block nor allocate. Set while the
  // port is closed; null: none.
  using WriteObserver = void (*)(void* context, std::int64_t ns, const std::uint8_t* bytes, std::size_t count);
  void SetWriteObserver(WriteObserver observer, void* context) {
    observer_ = observer;
    observerContext_ = context;
  }

  // True when the writer thread of the open port runs at real-time
  // priority (the system allowed it).
  bool WriterRealTime() const { return writerRealTime_.load(std::memory_order_acquire); }
  // How often the writer thread of the open port has come back from
  // waiting: what an idle line costs.
  std::uint64_t WriterWakeups() const { return writerWakeups_.load(std::memory_order_acquire); }

 private:
  void WriterLoop();
  // Bytes of the present run handed to the device whose slots have not
  // begun by now_ns (lock held).
  std::uint64_t AheadOfLine(std::int64_t now_ns) const;
  // When slot k of the present run begins, and how many of its slots have
  // begun by now_ns (lock held).
  std::int64_t RunSlotStart(std::uint64_t k) const { return run_.StartNs(k); }
  std::uint64_t RunSlotsBegun(std::int64_t now_ns) const;
  // Where a run that began now would begin (lock held, the line idle):
  // not before the last run's last slot has ended, and on the grid when
  // there is one. A grid slot once told (SlotAfterQueueNs) is kept until
  // it is more than a slot past, so that the bytes whose filler was
  // counted from it also get it.
  GridSlot NextRunStart(std::int64_t now_ns);
  // Begins a new run at NextRunStart (lock held).
  void StartRun(std::int64_t now_ns);
  // The ring's bytes [0, n) from its head, copied to out.
  void PeekQueue(std::uint8_t* out, std::size_t n) const;
  void DropQueued(std::size_t n);
  // Marks the line lost for the reason (under the lock): the queue goes.
  void LoseLine(const std::string& reason);
  // Tells the writer the queue or the port changed (under the lock),
  // also while it sleeps on the device.
  void WakeWriter();
  // Whether the device hung up; looked at while the writer has nothing to
  // send, when no failed write would tell.
  bool HungUp(std::string& reason) const;

  int fd_ = -1;
  int wakeFd_ = -1;  // an eventfd that ends the idle writer's poll
  std::string path_;
  SerialPacingChoice pacingChoice_ = SerialPacingChoice::Auto;
  SerialDeviceKind kind_ = SerialDeviceKind::Unknown;
  SerialWriteStrategy strategy_ = SerialWriteStrategy::Slots;
  SerialOpenError error_ = SerialOpenError::None;
  std::string errorText_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<std::uint8_t, SerialTransmitCapacity> ring_{};
  std::size_t head_ = 0;       // oldest queued byte
  std::size_t queued_ = 0;     // bytes in the ring
  std::uint64_t flushes_ = 0;  // a write in flight while this changed is not taken off the queue
  bool stop_ = false;
  bool writerPolls_ = false;  // the writer sleeps in poll, not on changed_
  bool lineLost_ = false;
  std::string lossText_;
  // The writer's slot schedule: slot k of the present run begins at
  // run_.StartNs(k); sentInRun_ bytes of it have been handed to the
  // device; idle_ once the queue is empty (with the Device strategy: and
  // the last handed byte's slot has ended) or flushed, so that the next
  // byte starts a new run. runs_ counts the runs begun, so that a write in
  // flight when its run ended is not counted into the next one;
  // inFlight_ is the size of that write.
  GridSlot run_{0, 0};
  std::uint64_t sentInRun_ = 0;
  bool idle_ = true;
  std::uint64_t runs_ = 0;
  std::size_t inFlight_ = 0;
  std::optional<std::int64_t> grid_;
  std::optional<GridSlot> told_;  // the idle line's next run start, as SlotAfterQueueNs told it
  std::atomic<bool> writerRealTime_{false};
  std::atomic<std::uint64_t> writerWakeups_{0};
  // The writer's copy of the bytes it writes next.
  std::array<std::uint8_t, SerialTransmitCapacity> out_{};
  WriteObserver observer_ = nullptr;
  void* observerContext_ = nullptr;
  std::thread writer_;
};

}  // namespace lumora
