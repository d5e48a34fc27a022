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
//                 running show clock, computed faster than real time: each
//                 frame's start against the clock, as the generator placed
//                 it and as a follower reading the samples finds it (the
//                 end of each frame, at the moment the device plays that
//                 sample); goal: p99 <= 1 ms
//   cues          lmrtool play --clock ltc as a user runs it: LTC written
//                 by lmrtool ltc, played with paplay into a private sound
//                 server's null sink, lmrtool play following its monitor,
//                 lumora-ctlsim on a pty; a receiver of the bench's own on
//                 the same monitor says when each frame came through, and
//                 each cue's CR (as the stand-in read it) is set against
//                 that moment; idle and with every core busy;
//                 goal: p99 <= 2 ms
//   loop          LTC out into the server's other null sink and the
//                 receiver on its monitor, idle and with every core busy:
//                 each frame's moment as received against the clock that
//                 sent it (both latencies as the server reports them)
//
// The live parts (cues, loop) run three times each; every run prints the
// load average as it starts, and a summary line the median and the spread
// (highest less lowest) of the runs' p99. The offline parts are exact
// (seeded noise and jitter) and run once.
//
//   ltc_bench [--loop-seconds N] [--cue-seconds N]
//             (20 each by default; 0 leaves that part out)
#include <signal.h>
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

#include "bench/busy_load.h"
#include "bench/pacing_run.h"
#include "bench/timed_run.h"
#include "devices/ctlsim_process.h"
#include "platform/audio_capture.h"
#include "platform/audio_stream_out.h"
#include "show/cue_table.h"
#include "show/show_file.h"
#include "timecode/ltc_encoder.h"
#include "timecode/ltc_follower.h"
#include "timecode/ltc_out.h"
#include "timecode/ltc_receiver.h"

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

// The 1-minute load average, as the run starts.
double LoadAverage() {
  double load = -1;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// The median and the spread of the runs' p99.
void PrintRuns(const char* what, std::vector<double> p99s, double goal) {
  if (p99s.empty()) return;
  std::sort(p99s.begin(), p99s.end());
  std::printf("  %-10s %zu runs: p99 median %.3f  spread %.3f   (goal p99 <= %.0f)\n", what, p99s.size(),
              p99s[p99s.size() / 2], p99s.back() - p99s.front(), goal);
}

// Processes that keep every core busy while a run goes on, one per core.
// Processes, not threads of the bench: the scheduler then shares the
// cores between them, lmrtool play and the bench's own receiver alike, as
// it does on a machine that is busy with other work.
class BusyCores {
 public:
  explicit BusyCores(bool busy) : procs_(busy ? static_cast<int>(std::thread::hardware_concurrency()) : 0) {}

 private:
  bench::BusyProcesses procs_;
};

// Starts a program with its output into log; -1 when it could not start.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log) { return SpawnProgram(args, log, log); }

// True once pid has ended (its exit status in status).
bool Ended(pid_t pid, int& status) {
  int s = 0;
  if (waitpid(pid, &s, WNOHANG) != pid) return false;
  status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return true;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    // The samples as the device would play them, read back: a frame is
    // known at its end, which is where the next one starts.
    LtcFollower reader({nominal, {false, rate}, {}});
    std::vector<LtcFrame> heard;
    for (std::int64_t first = 0; first < static_cast<std::int64_t>(nominal) * 600; first += 480) {
      fit.Add(first, static_cast<std::int64_t>(sounds(first) + jitter(random)));
      if (fit.Ready()) {
        generator.Fill(out, first, fit, clock_at(sounds(first) - 20000), &starts);
      } else {
        std::fill(out.begin(), out.end(), 0.0f);
      }
      reader.Feed(std::span<const float>(out), heard);
    }
    std::vector<double> errors, decoded;
    for (const auto& s : starts) errors.push_back(clock_at(sounds(s.Sample)).ShowMs - generator.FrameStartMs(s.Frame));
    for (const LtcFrame& h : heard) {
      decoded.push_back(clock_at(sounds(h.LastBitSample)).ShowMs - generator.FrameStartMs(h.Number + 1));
    }
    // The first frames start while the fit still learns the device.
    for (auto* v : {&errors, &decoded}) {
      if (v->size() > 25) v->erase(v->begin(), v->begin() + 25);
    }
    const Figures f = Of(errors), d = Of(decoded);
    std::printf("  %-8s placed  frames %6zu  median %.3f  p99 %.3f  max %.3f   (goal p99 <= 1)\n", LtcRateName(rate),
                errors.size(), f.median, f.p99, f.max);
    std::printf("  %-8s decoded frames %6zu  median %.3f  p99 %.3f  max %.3f   (goal p99 <= 1)\n", LtcRateName(rate),
                decoded.size(), d.median, d.p99, d.max);
  }
}

// A private PulseAudio with two null sinks, as the tests start one: "bench"
// for LTC out, "ltcin" for the signal lmrtool play follows.
class PrivatePulse {
 public:
  explicit PrivatePulse(const std::string& dir) : dir_(dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir + "/run");
    fs::create_directories(dir + "/home");
    chmod((dir + "/run").c_str(), 0700);
    std::ofstream(dir + "/script.pa") << "load-module module-native-protocol-unix auth-anonymous=1\n"
                                         "load-module module-null-sink sink_name=bench rate=48000\n"
                                         "load-module module-null-sink sink_name=ltcin rate=48000\n"
                                         "set-default-sink bench\n";
    setenv("HOME", (dir + "/home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/home").c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + dir + "/run/pulse/native").c_str(), 1);
    const std::string script = dir + "/script.pa";
    pid_ = SpawnProgram({"pulseaudio", "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no"},
                        {}, dir + "/pulse.log");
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

// The p99 of the run's errors about their mean, or a negative value.
double Loop(int seconds, bool busy) {
  const double load = LoadAverage();
  CaptureFailure failure;
  RunningClock clock(10'000);
  LtcOut out(MakeAudioStreamOut("pulse:bench", failure), clock, LtcRate::Fps25, {});
  LtcReceiver receiver(MakeAudioCapture("pulse:bench.monitor", failure), {});
  if (!out.Start(failure) || !receiver.Start(failure)) {
    std::printf("  loop: %s\n", failure.Detail.c_str());
    return -1;
  }
  std::vector<LtcReading> readings;
  {
    BusyCores cores(busy);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (auto& r : receiver.Take()) readings.push_back(r);
    }
  }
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
  std::printf("  %-10s load %.2f  frames %5zu  error ms: median %.3f  p99 %.3f  max %.3f;"
              "  about its mean (%.3f): p99 %.3f  max %.3f\n",
              busy ? "cores busy" : "idle", load, errors.size(), f.median, f.p99, f.max, mean, s.p99, s.max);
  return s.p99;
}

// One show run by lmrtool play following LTC on the sink "ltcin"; the
// offsets (ms) of the cues' CRs from their LTC moments, empty when the run
// failed (said why).
std::vector<double> CueRun(const std::string& dir, int seconds, bool busy) {
  namespace fs = std::filesystem;
  fs::create_directories(dir + "/home");
  const double load = LoadAverage();
  auto failed = [&](const std::string& why) {
    std::printf("  %-10s load %.2f  %s\n", busy ? "cores busy" : "idle", load, why.c_str());
    return std::vector<double>{};
  };
  // LTC from 01:00:02:00 (show time 2 s) for the run; a cue every 0.35 s
  // from 5 s on, each a CTRL command of its own.
  const std::string wav = dir + "/ltc.wav";
  int status = -1;
  const pid_t writer = Spawn({BesideThisBench("lmrtool"), "ltc", wav, "--from", "01:00:02:00", "--length",
                              std::to_string(seconds)}, dir + "/writer.log");
  while (writer > 0 && !Ended(writer, status)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (status != 0) return failed("lmrtool ltc: " + Slurp(dir + "/writer.log"));
  CueTable table;
  std::vector<std::string> expected;
  std::vector<double> cue_ms;
  for (int i = 0; 5.0 + 0.35 * i < seconds; ++i) {
    CueRecord& c = table[static_cast<std::size_t>(i)];
    c = BlankCue();
    c.Type = static_cast<std::uint8_t>(CueType::Ctrl);
    c.Time = 100 + 7 * i;
    c.Target = 1;
    c.Param = static_cast<std::uint8_t>(i & 0xFF);
    c.Level = static_cast<std::uint8_t>(i >> 8);
    char text[16];
    std::snprintf(text, sizeof text, "Y1%02X%02X", c.Param, c.Level);
    expected.push_back(text);
    cue_ms.push_back(c.Time * 50.0);
    table.SetCueCount(static_cast<std::uint16_t>(i + 1));
  }
  table[table.CueCount()] = BlankCue();
  {
    const std::vector<std::uint8_t> bytes = ShowBytes(table, false);
    std::ofstream(dir + "/show.LMR", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
  }
  CtlsimProcess sim;
  if (!sim.Start(CtlsimBesideThisProgram(), {"--log", dir + "/ctl.log"}, 10000)) {
    return failed("lumora-ctlsim: " + sim.error());
  }
  CaptureFailure failure;
  LtcFollowerSettings witnessSettings;
  witnessSettings.Offset = {1, 0, 0, 0};
  LtcReceiver witness(MakeAudioCapture("pulse:ltcin.monitor", failure), witnessSettings);
  if (!witness.Start(failure)) return failed("witness: " + failure.Detail);
  setenv("LUMORA_HOME", (dir + "/home").c_str(), 1);
  const pid_t play = Spawn({BesideThisBench("lmrtool"), "play", dir + "/show.LMR", "--port", sim.ptyPath(), "--clock", "ltc",
                            "--ltc-device", "pulse:ltcin.monitor", "--ltc-offset", "01:00:00:00"},
                           dir + "/play.log");
  if (play <= 0) return failed("lmrtool play did not start");
  bool playEnded = false;
  for (int i = 0; i < 500 && Slurp(dir + "/play.log").find("LTC lost") == std::string::npos; ++i) {
    if ((playEnded = Ended(play, status))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<LtcReading> heard;
  {
    BusyCores cores(busy);
    const pid_t paplay = Spawn({"paplay", "--device=ltcin", wav}, dir + "/paplay.log");
    bool paplayEnded = paplay <= 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 30);
    while ((!playEnded || !paplayEnded) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      for (const LtcReading& r : witness.Take()) heard.push_back(r);
      int ignored = 0;
      if (!playEnded) playEnded = Ended(play, status);
      if (!paplayEnded) paplayEnded = Ended(paplay, ignored);
    }
    if (!paplayEnded) kill(paplay, SIGTERM), waitpid(paplay, nullptr, 0);
  }
  if (!playEnded) {
    kill(play, SIGTERM);
    waitpid(play, nullptr, 0);
  }
  witness.Stop();
  sim.Stop();
  std::vector<double> offsets;
  std::size_t next = 0;
  for (const LoggedCr& l : ReadCtlsimLog(dir + "/ctl.log")) {
    if (next >= expected.size() || l.Command != expected[next]) continue;
    const double t = cue_ms[next++];
    const auto frame =
        std::find_if(heard.rbegin(), heard.rend(), [&](const LtcReading& r) { return r.Frame.ShowTimeMs <= t; });
    if (frame == heard.rend()) continue;
    const double moment_us = static_cast<double>(frame->ArrivedUs) + (t - frame->Frame.ShowTimeMs) * 1000.0;
    offsets.push_back((static_cast<double>(l.ReadUs) - moment_us) / 1000.0);
    if (std::abs(offsets.back()) > 2) {
      std::printf("    cue at %.2f s: CR %+.3f ms from its LTC moment\n", t / 1000.0, offsets.back());
    }
  }
  if (offsets.empty()) return failed("no cue arrived; see " + dir);
  // Apart from the error as measured, the spread about the run's mean:
  // a constant part is where the two captures' reported latencies differ.
  double mean = 0;
  for (double o : offsets) mean += o;
  mean /= static_cast<double>(offsets.size());
  std::vector<double> about;
  for (double o : offsets) about.push_back(o - mean);
  const Figures f = Of(offsets), a = Of(about);
  std::printf("  %-10s load %.2f  cues %3zu/%3zu  |CR - LTC moment| ms: median %.3f  p99 %.3f  max %.3f;"
              "  about its mean (%+.3f): p99 %.3f  max %.3f\n",
              busy ? "cores busy" : "idle", load, offsets.size(), expected.size(), f.median, f.p99, f.max, mean, a.p99,
              a.max);
  return offsets;
}

}  // namespace

int main(int argc, char** argv) {
  int loop_seconds = 20, cue_seconds = 20;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--loop-seconds") loop_seconds = std::atoi(argv[++i]);
    if (std::string(argv[i]) == "--cue-seconds") cue_seconds = std::atoi(argv[++i]);
  }
  std::printf("load average at the start: %.2f (%u cores)\n", LoadAverage(), std::thread::hardware_concurrency());
  Lock();
  FrameTime();
  OutOffline();
  if (loop_seconds <= 0 && cue_seconds <= 0) return 0;
  const std::string dir = std::filesystem::temp_directory_path() / ("ltc_bench_" + std::to_string(getpid()));
  {
    PrivatePulse pulse(dir);
    if (!pulse.Ready()) {
      std::printf("no private sound server (see %s/pulse.log)\n", dir.c_str());
      return 0;
    }
    constexpr int Runs = 3;
    if (cue_seconds > 0) {
      std::printf("cues: lmrtool play --clock ltc on a sink monitor, each cue's CR against its LTC moment\n");
      for (bool busy : {false, true}) {
        std::vector<double> p99s;
        for (int run = 0; run < Runs; ++run) {
          const auto offsets = CueRun(dir + "/cues" + std::to_string(busy) + std::to_string(run), cue_seconds, busy);
          if (!offsets.empty()) p99s.push_back(Of(offsets).p99);
        }
        PrintRuns(busy ? "cores busy" : "idle", p99s, 2);
      }
    }
    if (loop_seconds > 0) {
      std::printf("loop: LTC out -> null sink -> monitor -> receiver, received moment against the sending clock\n");
      for (bool busy : {false, true}) {
        std::vector<double> p99s;
        for (int run = 0; run < Runs; ++run) {
          if (const double p = Loop(loop_seconds, busy); p >= 0) p99s.push_back(p);
        }
        PrintRuns(busy ? "cores busy" : "idle", p99s, 1);
      }
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}
