// How well LTC is followed and sent. Prints figures, asserts nothing.
//
//   lock          frames from the signal's start (anywhere in a frame)
//                 until the follower has its first frame, per rate and
//                 level; goal: within 2 frames
//   frame time    where the follower puts each frame's last bit against
//                 where it is in the signal, offline per rate, level and
//                 noise (peak of uniform noise; the signal's peak is 0.5 at
//                 0 dB, 0.05 at -20 dB); goal: p99 <= 2 ms
//   out, offline  LTC out on a simulated device (200 ppm fast, 0.5 ms of
//                 jitter in its reported moments) for 10 minutes of a
//                 running show clock: each frame's start against the clock;
//                 goal: p99 <= 1 ms
//   loop          LTC out into a private sound server's null sink and the
//                 receiver on its monitor, idle and with every core busy:
//                 each frame's moment as received against the clock that
//                 sent it (both latencies as the server reports them)
//
//   ltc_bench [--loop-seconds N]   (20 by default; 0 leaves the loop out)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_capture.h"
#include "platform/audio_stream_out.h"
#include "timecode/ltc_encoder.h"
#include "timecode/ltc_follower.h"
#include "timecode/ltc_out.h"
#include "timecode/ltc_receiver.h"

extern char** environ;

namespace {

using namespace lumora;

struct Figures {
  double median = 0, p99 = 0, max = 0;
};

Figures Of(std::vector<double> v) {
  Figures f;
  if (v.empty()) return f;
  for (double& x : v) x = std::fabs(x);
  std::sort(v.begin(), v.end());
  f.median = v[v.size() / 2];
  f.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  f.max = v.back();
  return f;
}

const LtcRate Rates[] = {LtcRate::Fps24, LtcRate::Fps25, LtcRate::Fps2997Df, LtcRate::Fps30};

void Lock() {
  std::printf("lock: frames from the signal's start to the first frame read (40 starts each)\n");
  for (LtcRate rate : Rates) {
    for (double gain : {1.0, 0.1}) {
      std::vector<double> frames;
      std::mt19937 random(1);
      for (int trial = 0; trial < 40; ++trial) {
        LtcEncoder encoder(48000, rate);
        std::vector<float> signal = EncodeLtcRuns(encoder, {{1000, 10}});
        const auto cut = static_cast<std::size_t>(std::uniform_real_distribution<double>(0, encoder.SamplesPerFrame())(random));
        signal.erase(signal.begin(), signal.begin() + static_cast<std::ptrdiff_t>(cut));
        for (float& s : signal) s = static_cast<float>(s * gain);
        LtcFollower follower({48000, {}, {}});
        std::vector<LtcFrame> got;
        for (std::size_t at = 0; at < signal.size() && got.empty(); at += 256) {
          follower.Feed(std::span<const float>(signal.data() + at, std::min<std::size_t>(256, signal.size() - at)), got);
        }
        if (!got.empty()) frames.push_back(static_cast<double>(got.front().LastBitSample) / encoder.SamplesPerFrame());
      }
      const Figures f = Of(frames);
      std::printf("  %-8s %-6s read %2zu/40  frames: median %.2f  max %.2f   (goal <= 2)\n", LtcRateName(rate),
                  gain == 1.0 ? "0 dB" : "-20 dB", frames.size(), f.median, f.max);
    }
  }
}

void FrameTime() {
  std::printf("frame time: the follower's end of each frame against the signal's, ms (600 frames each)\n");
  for (LtcRate rate : Rates) {
    for (double gain : {1.0, 0.1}) {
      for (double noise : {0.0, 0.01, 0.05}) {
        LtcEncoder encoder(48000, rate);
        const std::int64_t first = 5000;
        std::vector<float> signal = EncodeLtcRuns(encoder, {{first, 600}});
        std::mt19937 random(2);
        std::uniform_real_distribution<float> n(-1, 1);
        for (float& s : signal) s = static_cast<float>(s * gain + noise * n(random));
        LtcFollower follower({48000, {}, {}});
        std::vector<LtcFrame> got;
        follower.Feed(std::span<const float>(signal), got);
        // A frame put more than half a frame away from its place is a
        // misread (wrong number or place), counted apart.
        std::vector<double> errors;
        int misread = 0;
        const double half_frame_ms = 500.0 / LtcFramesPerSecond(rate);
        for (const LtcFrame& f : got) {
          const double end = static_cast<double>(f.Number - first + 1) * encoder.SamplesPerFrame();
          const double e = (static_cast<double>(f.LastBitSample) - end) * 1000.0 / 48000;
          if (std::fabs(e) > half_frame_ms) {
            ++misread;
          } else {
            errors.push_back(e);
          }
        }
        const Figures f = Of(errors);
        std::printf("  %-8s %-6s noise %.2f  read %3zu  misread %3d  median %.3f  p99 %.3f  max %.3f   (goal p99 <= 2)\n",
                    LtcRateName(rate), gain == 1.0 ? "0 dB" : "-20 dB", noise, got.size(), misread, f.median, f.p99,
                    f.max);
      }
    }
  }
}

void OutOffline() {
  std::printf("out, offline: frame starts against the show clock over 10 minutes, ms\n");
  for (LtcRate rate : Rates) {
    const double nominal = 48000, real = nominal * (1 + 200e-6);
    const std::int64_t t0 = 1'000'000;
    auto sounds = [&](std::int64_t k) { return static_cast<double>(t0) + static_cast<double>(k) * 1e6 / real; };
    const double clock_from_ms = 3'600'000;
    auto clock_at = [clock_from_ms](double us) { return ClockReading{true, clock_from_ms + (us - static_cast<double>(t0)) / 1000.0, static_cast<std::int64_t>(us)}; };
    LtcOutGenerator generator(nominal, rate, {});
    SoundClockFit fit(nominal);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> jitter(-500, 500);
    std::vector<LtcOutStart> starts;
    std::vector<float> out(480);
    for (std::int64_t first = 0; first < static_cast<std::int64_t>(nominal) * 600; first += 480) {
      fit.Add(first, static_cast<std::int64_t>(sounds(first) + jitter(random)));
      if (!fit.Ready()) continue;
      generator.Fill(out, first, fit, clock_at(sounds(first) - 20000), &starts);
    }
    std::vector<double> errors;
    for (const auto& s : starts) errors.push_back(clock_at(sounds(s.Sample)).ShowMs - generator.FrameStartMs(s.Frame));
    // The first frames start while the fit still learns the device.
    if (errors.size() > 25) errors.erase(errors.begin(), errors.begin() + 25);
    const Figures f = Of(errors);
    std::printf("  %-8s frames %6zu  median %.3f  p99 %.3f  max %.3f   (goal p99 <= 1)\n", LtcRateName(rate), errors.size(),
                f.median, f.p99, f.max);
  }
}

// A private PulseAudio with a null sink "bench", as the tests start one.
class PrivatePulse {
 public:
  explicit PrivatePulse(const std::string& dir) : dir_(dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir + "/run");
    fs::create_directories(dir + "/home");
    chmod((dir + "/run").c_str(), 0700);
    std::ofstream(dir + "/script.pa") << "load-module module-native-protocol-unix auth-anonymous=1\n"
                                         "load-module module-null-sink sink_name=bench rate=48000\n";
    setenv("HOME", (dir + "/home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/home").c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + dir + "/run/pulse/native").c_str(), 1);
    const std::string script = dir + "/script.pa";
    const char* argv[] = {"pulseaudio", "-n", "-F", script.c_str(), "--daemonize=no", "--exit-idle-time=-1",
                          "--use-pid-file=no", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "/pulse.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawnp(&pid_, "pulseaudio", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 500 && pid_ > 0 && !fs::exists(dir + "/run/pulse/native"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ready_ = pid_ > 0 && fs::exists(dir + "/run/pulse/native");
  }
  ~PrivatePulse() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Ready() const { return ready_; }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

class RunningClock final : public ShowClockReader {
 public:
  explicit RunningClock(double from_ms) : fromMs_(from_ms), startUs_(MonotonicUs()) {}
  ClockReading Read() override {
    const std::int64_t now = MonotonicUs();
    return {true, At(now), now};
  }
  double At(std::int64_t us) const { return fromMs_ + static_cast<double>(us - startUs_) / 1000.0; }

 private:
  double fromMs_;
  std::int64_t startUs_;
};

void Loop(int seconds, bool busy) {
  CaptureFailure failure;
  RunningClock clock(10'000);
  LtcOut out(MakeAudioStreamOut("pulse:bench", failure), clock, LtcRate::Fps25, {});
  LtcReceiver receiver(MakeAudioCapture("pulse:bench.monitor", failure), {});
  if (!out.Start(failure) || !receiver.Start(failure)) {
    std::printf("  loop: %s\n", failure.Detail.c_str());
    return;
  }
  std::atomic<bool> spin{busy};
  std::vector<std::thread> burners;
  if (busy) {
    for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i) {
      burners.emplace_back([&] {
        volatile std::uint64_t x = 0;
        while (spin) x = x + 1;
      });
    }
  }
  std::vector<LtcReading> readings;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto& r : receiver.Take()) readings.push_back(r);
  }
  spin = false;
  for (auto& t : burners) t.join();
  out.Stop();
  receiver.Stop();
  // A frame is complete one frame after its time: the clock then stands at
  // the next frame's.
  std::vector<double> errors;
  for (const LtcReading& r : readings) {
    errors.push_back(clock.At(r.ArrivedUs) - (r.Frame.ShowTimeMs + 40.0));
  }
  if (errors.size() > 50) errors.erase(errors.begin(), errors.begin() + 50);  // the first 2 s: devices settle
  double mean = 0;
  for (double e : errors) mean += e;
  mean /= std::max<std::size_t>(1, errors.size());
  std::vector<double> spread;
  for (double e : errors) spread.push_back(e - mean);
  const Figures f = Of(errors), s = Of(spread);
  std::printf("  %-10s frames %5zu  error ms: median %.3f  p99 %.3f  max %.3f;  about its mean (%.3f): p99 %.3f  max %.3f\n",
              busy ? "cores busy" : "idle", errors.size(), f.median, f.p99, f.max, mean, s.p99, s.max);
}

}  // namespace

int main(int argc, char** argv) {
  int loop_seconds = 20;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--loop-seconds") loop_seconds = std::atoi(argv[++i]);
  }
  Lock();
  FrameTime();
  OutOffline();
  if (loop_seconds > 0) {
    std::printf("loop: LTC out -> null sink -> monitor -> receiver, received moment against the sending clock\n");
    const std::string dir = std::filesystem::temp_directory_path() / ("ltc_bench_" + std::to_string(getpid()));
    {
      PrivatePulse pulse(dir);
      if (!pulse.Ready()) {
        std::printf("  no private sound server (see %s/pulse.log)\n", dir.c_str());
      } else {
        Loop(loop_seconds, false);
        Loop(loop_seconds, true);
      }
    }
    std::filesystem::remove_all(dir);
  }
  return 0;
}
