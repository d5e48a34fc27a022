// Runs a ControllerSim on a thread of its own, in real time on
// CLOCK_MONOTONIC: either on a tty device (a pty, a serial port), whose
// bytes it reads and to which it writes its replies, or without one, fed
// and drained by the simulated VEXIO card in the same process (Deliver and
// Collect). Each command goes to the log as one JSON line
//   {"us":123456789,"read_us":123456700,"cmd":"H00012"}
// with the time its CR arrived by the line model ("us") and the time it
// was read from the line ("read_us"); bytes the full receive
// buffer dropped are noted as {"us":123456789,"dropped":4096}. The log is flushed line by line,
// by a thread of its own: a file system that stalls (a disk busy with
// writeback) must never hold up the reading of the line, whose moments
// the log stamps.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "devices/ctlsim_core.h"

namespace lumora {

std::int64_t MonotonicMicros();

// The most bytes one read of the device takes. A CR read together with
// others on a busy line may be stamped by the line model up to their line
// time (ReadChunk - 1 byte times) before its reading.
inline constexpr std::size_t CtlsimReadChunk = 512;

class ControllerSimRunner {
 public:
  // device_fd: a tty to serve (not closed here), or -1. log: may be null;
  // not closed here.
  ControllerSimRunner(CtlsimConfig config, int device_fd, std::FILE* log);
  ~ControllerSimRunner();
  ControllerSimRunner(const ControllerSimRunner&) = delete;
  ControllerSimRunner& operator=(const ControllerSimRunner&) = delete;

  // Where the reports of stored uploads go, one JSON line each (see
  // ControllerSim::TakeStored); null: nowhere. Set before Start.
  void SetReport(std::FILE* report) { report_ = report; }
  // Reads the device's bytes at the line's rate, 960 a second from the
  // first byte of a run on, each fed at the moment its byte time began,
  // rather than as soon as the device has them. Set before Start.
  void SetUartReads(bool on) { uartReads_ = on; }

  bool Start();
  void Stop();

  // The card's side: bytes for the controller, written to the card at
  // written_us (CLOCK_MONOTONIC), and its replies (at most capacity of
  // them). Neither blocks for long.
  void Deliver(const std::uint8_t* bytes, std::size_t count, std::int64_t written_us);
  std::size_t Collect(std::uint8_t* buffer, std::size_t capacity);

  std::string StateJson();
  CtlsimState State();

 private:
  void Run();
  void Wake();
  std::int64_t UartArrivalUs(std::uint64_t k) const;
  void ReadAsUart();
  void Emit(std::FILE* to, std::string text);
  void WriteLines();

  int fd_;
  std::FILE* log_;
  std::FILE* report_ = nullptr;
  bool uartReads_ = false;
  // The run of bytes being received at the line's rate: when its first
  // byte began (-1: none under way), and how many of it were taken.
  std::int64_t uartRunUs_ = -1;
  std::uint64_t uartTaken_ = 0;
  int wakeFd_ = -1;
  std::mutex mutex_;  // guards sim_ and replies_
  ControllerSim sim_;
  std::string replies_;  // for Collect when there is no device
  bool stop_ = false;
  std::thread thread_;

  struct PendingLine {
    std::FILE* To;
    std::string Text;
  };
  std::mutex linesMutex_;  // guards lines_ and linesStop_
  std::condition_variable linesReady_;
  std::deque<PendingLine> lines_;
  bool linesStop_ = false;
  std::thread linesThread_;
};

}  // namespace lumora
