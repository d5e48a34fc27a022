// A PulseAudio server of the test's own: a null sink "ci" whose monitor can
// be recorded, in a private HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME, so
// that nothing of the machine's sound set-up is touched or heard. The
// settings are those under which the monitor carries the samples exactly as
// played: 16-bit, 44100 Hz, no resampling, no flat volumes, and a null sink
// that does not rewind (else the monitor loses the first part of a stream).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace lumora::testing {

class PrivatePulse {
 public:
  // sinkRate: the null sink's rate (44100 for an exact path); moreSinks:
  // null sinks beside "ci", of the same kind (ci stays the default).
  explicit PrivatePulse(const std::string& folder, int sinkRate = 44100, const std::vector<std::string>& moreSinks = {})
      : folder_(folder) {
    namespace fs = std::filesystem;
    fs::create_directories(folder_ + "/home");
    fs::create_directories(folder_ + "/run");
    fs::create_directories(folder_ + "/config/pulse");
    chmod((folder_ + "/run").c_str(), 0700);
    std::ofstream(folder_ + "/config/pulse/daemon.conf") << "default-sample-format = s16le\n"
                                                            "default-sample-rate = "
                                                         << sinkRate
                                                         << "\n"
                                                            "alternate-sample-rate = "
                                                         << sinkRate
                                                         << "\n"
                                                            "avoid-resampling = yes\n"
                                                            "flat-volumes = no\n";
    std::ofstream script(folder_ + "/script.pa");
    script << "load-module module-native-protocol-unix auth-anonymous=1\n";
    std::vector<std::string> sinks{"ci"};
    sinks.insert(sinks.end(), moreSinks.begin(), moreSinks.end());
    for (const std::string& sink : sinks) {
      script << "load-module module-null-sink sink_name=" << sink << " norewinds=1 format=s16le rate=" << sinkRate
             << " channels=2 channel_map=front-left,front-right\n";
    }
    script << "set-default-sink ci\n";
    script.close();
    Spawn(server_,
          {"pulseaudio", "-n", "-F", folder_ + "/script.pa", "--daemonize=no", "--exit-idle-time=-1",
           "--use-pid-file=no"},
          folder_ + "/pulseaudio.log");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!fs::exists(SocketPath())) {
      if (std::chrono::steady_clock::now() > deadline || !server_.Running()) {
        ADD_FAILURE() << "pulseaudio did not start; see " << folder_ << "/pulseaudio.log";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ready_ = true;
  }
  ~PrivatePulse() {
    StopRecording();
    server_.Signal(SIGTERM);
    server_.Wait(5000);
  }
  PrivatePulse(const PrivatePulse&) = delete;
  PrivatePulse& operator=(const PrivatePulse&) = delete;

  bool Ready() const { return ready_; }
  std::string SocketPath() const { return folder_ + "/run/pulse/native"; }
  // What a client of this server needs in its environment.
  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"PULSE_SERVER", "unix:" + SocketPath()},
            {"HOME", folder_ + "/home"},
            {"XDG_RUNTIME_DIR", folder_ + "/run"},
            {"XDG_CONFIG_HOME", folder_ + "/config"}};
  }
  // Points this process's own clients (libpulse) at the server.
  void UseInThisProcess() const {
    for (const auto& [k, v] : Environment()) setenv(k.c_str(), v.c_str(), 1);
  }

  // Records the sink's monitor, raw 16-bit stereo, into path.
  void StartRecording(const std::string& path) {
    recording_ = path;
    Spawn(recorder_,
          {"parec", "-d", "ci.monitor", "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=20", "--raw"},
          folder_ + "/parec.log", path);
    // parec is connected once its stream exists; wait for it to show.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!Run({"pactl", "list", "short", "source-outputs"}).empty()) {
        recordingSince_ = std::chrono::steady_clock::now();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "parec did not connect";
  }
  // Stops the recorder once the file holds everything the monitor gave
  // until now. The null sink renders ahead of the wall clock, so the
  // monitor has given at least the time since parec connected; a recorder
  // starved of the CPU lags behind that and, stopped at once, would lose
  // the end of what was played (its stream's backlog stays in the server).
  void StopRecording() {
    if (!recorder_.Running()) return;
    const auto played = std::chrono::steady_clock::now() - recordingSince_;
    const auto bytes = static_cast<std::uintmax_t>(std::chrono::duration<double>(played).count() * MonitorBytesPerSecond);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code ec;
    while (std::filesystem::file_size(recording_, ec) < bytes && recorder_.Running() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::uintmax_t got = std::filesystem::file_size(recording_, ec);
    EXPECT_GE(got, bytes) << "the recording of the monitor fell behind and did not catch up";
    recorder_.Signal(SIGINT);
    recorder_.Wait(5000);
  }
  // Output of a client command run against this server (pactl), at most 10 s.
  std::string Run(const std::vector<std::string>& args) const {
    test::ChildProcess command;
    Spawn(command, args, folder_ + "/cmd.err", folder_ + "/cmd.out");
    command.Wait(10000);
    return command.Out();
  }

 private:
  // Starts args[0] (looked up on PATH) as a client of this server.
  void Spawn(test::ChildProcess& child, const std::vector<std::string>& args, const std::string& errPath,
             const std::string& outPath = "/dev/null") const {
    std::vector<std::string> env;
    for (const auto& [k, v] : Environment()) env.push_back(k + "=" + v);
    child.Start(args[0], std::vector<std::string>(args.begin() + 1, args.end()), env, outPath, errPath);
  }

  // 16-bit stereo at 44100 Hz.
  static constexpr double MonitorBytesPerSecond = 44100.0 * 4;

  std::string folder_;
  std::string recording_;
  std::chrono::steady_clock::time_point recordingSince_;
  test::ChildProcess server_;
  test::ChildProcess recorder_;
  bool ready_ = false;
};

}  // namespace lumora::testing
