// The 10 ms tick polling the simulated card, with an in-process controller
// behind it: what the program queues reaches the controller without the
// NUL filler, and the controller's replies land in the receive ring.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>

#include "devices/simulated_vexio_card.h"
#include "lmrtime/library.h"
#include "tests/platform/card_client.h"

namespace lumora::lmrtime {
namespace {

using std::chrono::milliseconds;
constexpr std::uint16_t Base = 0x330;

// Stands in for the controller behind the card. The card side calls FromCard and ToCard while the
// test thread calls the other methods, so one mutex guards all three buffers, and the getters
// return copies.
class TimedController : public CardControllerLink {
 public:
  void FromCard(const std::uint8_t* bytes, std::size_t count, std::int64_t) override {
    std::lock_guard lock(mutex_);
    // Read once per call, so carriage returns arriving in the same batch share one time.
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < count; ++i) {
      received_ += static_cast<char>(bytes[i]);
      if (bytes[i] == '\r') crAt_.push_back(now);
    }
  }
  std::size_t ToCard(std::uint8_t* buffer, std::size_t capacity) override {
    std::lock_guard lock(mutex_);
    // Hands over what fits and erases it; a longer reply stays queued for the next call.
    const std::size_t n = std::min(capacity, replies_.size());
    std::copy_n(replies_.begin(), n, buffer);
    replies_.erase(0, n);
    return n;
  }
  void Reply(const std::string& s) {
    std::lock_guard lock(mutex_);
    replies_ += s;
  }
  std::string Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<std::chrono::steady_clock::time_point> CrTimes() {
    std::lock_guard lock(mutex_);
    return crAt_;
  }

 private:
  std::mutex mutex_;
  std::string received_;
  std::string replies_;
  std::vector<std::chrono::steady_clock::time_point> crAt_;
};

// Feeds the driver file to the card record by record, waiting for a 'Y' after each one except the
// terminator. An unreadable or empty file gives false, which fails the test.
bool StartCard(PortBus& card) {
  const char* path = std::getenv("LUMORA_VEXIO_DRV");
  std::ifstream in(path != nullptr ? path : "", std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (file.empty() || test::ReadCardNumber(card, Base) == 1) return false;
  std::size_t at = 0;
  for (;;) {
    // The length is little-endian and excludes six bytes of its record: 10 02 gives 0x0210 = 528,
    // so 534 bytes are sent. A zero length is the two-byte end mark.
    const std::size_t length = file.at(at) | file.at(at + 1) << 8;
    const std::size_t size = length == 0 ? 2 : length + 6;
    if (!test::SendBytes(card, Base, {file.begin() + at, file.begin() + at + size})) return false;
    if (length == 0) return true;
    if (test::ReadReply(card, Base) != 'Y') return false;
    at += size;
  }
}

TEST(CardPath, FillerPacesTheCommandAndRepliesComeBack) {
  auto controller = std::make_shared<TimedController>();
  SetInternalCardController(controller);
  SimulatedCardSettings settings;
  settings.address = Base;
  settings.controller = "internal";
  SimulatedVexioCard card(settings);
  card.Start();
  // Must finish before MakeTimer, since a running tick polls the same port and could take the 'Y'
  // answers.
  ASSERT_TRUE(StartCard(card));

  Library lib;
  lib.Init(1);
  TimerBlock& b = *lib.Block();
  b.CardPort = Base;
  b.ClockOn = 1;
  ASSERT_NE(lib.MakeTimer(card), 0);

  // 450 NUL bytes are 50 ticks of filler in front of the command.
  std::vector<std::uint8_t> bytes(450, 0);
  for (char c : std::string("A1\rB2\r")) bytes.push_back(static_cast<std::uint8_t>(c));
  const auto queuedAt = std::chrono::steady_clock::now();
  QueueBytes(b, bytes.data(), bytes.size());
  const std::int32_t counterAtQueue = b.Counter.load();

  // Waits at most about 1.5 s. A NUL let through would count towards the six and break the
  // comparison below.
  for (int i = 0; i < 300 && controller->Received().size() < 6; ++i) std::this_thread::sleep_for(milliseconds(5));
  EXPECT_EQ(controller->Received(), "A1\rB2\r");
  const auto crs = controller->CrTimes();
  ASSERT_FALSE(crs.empty());
  const double ms = std::chrono::duration<double, std::milli>(crs.front() - queuedAt).count();
  std::printf("first CR reached the controller %.1f ms after queuing 50 ticks of filler\n", ms);
  // At nine bytes a tick the filler takes 50 ticks, nominally 500 ms; the bound leaves 100 ms of
  // slack.
  EXPECT_GE(ms, 400.0);  // never before its filler has run out
  // The command leaves in the 51st tick; 50 allows for one tick passing between queuing and
  // reading the counter.
  EXPECT_GE(b.Counter.load() - counterAtQueue, 50);

  controller->Reply("G4 12\r");
  std::string got;
  for (int i = 0; i < 300 && got.size() < 6; ++i) {
    while (ReceiveCount(b) > 0) got += static_cast<char>(TakeReceived(b));
    std::this_thread::sleep_for(milliseconds(5));
  }
  EXPECT_EQ(got, "G4 12\r");
  // The tick stops first because it polls the card, then the card, which uses the controller.
  lib.Kill();
  card.Stop();
  SetInternalCardController(nullptr);
}

}  // namespace
}  // namespace lumora::lmrtime
