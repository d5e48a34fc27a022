// A pseudo terminal for tests of serial lines: the test holds the master
// (the far end of the line), the code under test opens the slave by path.
#pragma once

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace lumora::test {

struct Pty {
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    char name[256];
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    path = name;
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
  }
  ~Pty() {
    if (master >= 0) close(master);
    close(slave);
  }
  // The far end goes away, as when the program at the other end of the
  // line ends: the line hangs up.
  void CloseFar() {
    close(master);
    master = -1;
  }
  // Reads from the far end until n bytes came or the limit passed.
  std::string ReadFar(std::size_t n, int limit_ms) {
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (got.size() < n && std::chrono::steady_clock::now() < until) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[1024];
      ssize_t r = read(master, buf, sizeof buf);
      if (r > 0) got.append(buf, static_cast<std::size_t>(r));
    }
    return got;
  }
};

}  // namespace lumora::test
