// A software model of the VEXIO card on the port bus.
//
// The card has a data port at its base address and a status port at
// base + 1. Status bit 7 set: ready to be identified; bit 6 set: it cannot
// take a byte yet; bit 5 set: no byte to read. Bytes written to the data
// port go into the card's input buffer with the moment of the write; the
// card's own processor (a thread here) works through them about once a
// millisecond:
//
//   - A zero byte, outside a driver download, calls the card to attention:
//     it drops whatever it was doing and sets bit 7. So do 255 zeros in a
//     row at any time. The program's identification exchange starts that
//     way; while the card passes bytes to the controller it never sees a
//     zero, because the 10 ms poll does not write NUL filler to the card.
//   - At attention, 'Z' makes it answer "VEXIO", a 0 byte and its card
//     number, low byte first, and wait for the driver download.
//   - During the download it takes blocks of VEXIO.DRV and answers 'Y' for
//     each well-formed block (vexio_driver_format.h), 'N' for any other.
//     The end block starts the driver if every block was taken.
//   - With its driver running it passes the bytes on to the show controller
//     behind it and hands the controller's bytes back at the data port.
//
// In and Out take no lock and never block, so the 10 ms tick may call them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "devices/byte_queue.h"
#include "devices/card_controller_link.h"
#include "devices/vexio_download.h"
#include "platform/portio.h"

namespace lumora {

class SimulatedVexioCard final : public PortBus {
 public:
  enum class Mode : std::uint8_t { Idle, Attention, Download, Running };

  explicit SimulatedVexioCard(SimulatedCardSettings settings);
  ~SimulatedVexioCard() override;
  SimulatedVexioCard(const SimulatedVexioCard&) = delete;
  SimulatedVexioCard& operator=(const SimulatedVexioCard&) = delete;

  // Opens the controller device (when one is named) and starts the card's
  // processor. The card works also when the device cannot be opened; the
  // status says why it has no controller. A second call does nothing.
  PortIoStatus Start();
  void Stop();
  // Replaced on the process bus: the card's processor stops.
  void Retire() override { Stop(); }

  std::uint8_t In(std::uint16_t port) override;
  void Out(std::uint16_t port, std::uint8_t value) override;

  Mode mode() const { return mode_.load(std::memory_order_acquire); }
  unsigned blocksTaken() const { return blocksTaken_.load(std::memory_order_acquire); }
  unsigned blocksRefused() const { return blocksRefused_.load(std::memory_order_acquire); }

 private:
  void Run();
  void Feed(std::uint8_t byte);
  void EnterAttention();
  void ServiceController();
  void ServiceInternal();
  void ServicePty();
  bool OpenPty(std::string* reason);
  void ClosePty();
  void DeliverFromController(const std::uint8_t* bytes, std::size_t count);

  const SimulatedCardSettings settings_;
  ByteQueue input_{512};       // program -> card
  // When the program last wrote to the data port (CLOCK_MONOTONIC us), and
  // that time as it stood when the card's thread last took bytes in.
  std::atomic<std::int64_t> lastWriteUs_{0};
  std::int64_t takenWrittenUs_ = 0;
  ByteQueue toProgram_{1024};  // card -> program
  std::atomic<bool> ready_{false};
  std::atomic<Mode> mode_{Mode::Idle};
  std::atomic<unsigned> blocksTaken_{0};
  std::atomic<unsigned> blocksRefused_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;

  // Owned by the card's thread.
  unsigned zeroRun_ = 0;
  VexioDownload download_;
  std::vector<std::uint8_t> toController_;    // waiting to be passed on
  std::vector<std::uint8_t> fromController_;  // waiting for room at the data port
  int ptyFd_ = -1;
  std::int64_t ptyRetryAtMs_ = 0;
};

// Makes this card the simulated backend of the process bus
// (SetSimulatedCardFactory); programs and tests that offer
// [VEXIO] Backend=simulated call it before the bus is first selected.
void UseSimulatedVexioCard();

}  // namespace lumora
