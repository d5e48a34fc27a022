/* liblmrtime through its C ABI alone: this program includes only the
 * library's header and links only the library. It prints what it sees.
 * Nothing here is measured against the wall clock (bench/lmrtime_drift
 * does that): every check counts ticks, and the waits only have limits. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "lmrtime/lmrtime.h"

static int failures = 0;

#define CHECK(cond, ...)                                     \
  do {                                                       \
    if (!(cond)) {                                           \
      printf("FAIL %s:%d: %s: ", __FILE__, __LINE__, #cond); \
      printf(__VA_ARGS__);                                   \
      printf("\n");                                          \
      ++failures;                                            \
    }                                                        \
  } while (0)

static double Now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void SleepMs(int ms) {
  struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
  nanosleep(&ts, NULL);
}

/* True when the counter moves on within two seconds. */
static int CounterMoves(void) {
  const int32_t c = READTIMECODE();
  const double limit = Now() + 2.0;
  while (READTIMECODE() == c && Now() < limit) {
  }
  return READTIMECODE() != c;
}

/* Waits for the next tick to have counted; returns the first value that
 * differs. A thread held up across more than one tick sees a later one. */
static int32_t NextTick(void) {
  const int32_t c = READTIMECODE();
  const double limit = Now() + 2.0;
  int32_t now = c;
  while (now == c && Now() < limit) now = READTIMECODE();
  return now;
}

int main(void) {
  static uint8_t bytes[900];
  for (int i = 0; i < 900; ++i) bytes[i] = (uint8_t)('A' + i % 26);

  CHECK(MAKE10MSTIMER() == 0, "a timer started before INITLMRTIME");

  INITLMRTIME(7);
  CHECK(READTIMECODE() == 0 && GETCLKON() == 0 && XTXQUEUE() == 0 && XRXQUEUE() == 0, "block not zeroed");
  /* The flag comes back as it was given, not folded to 1. */
  SETCLKON(7);
  CHECK(GETCLKON() == 7, "clock flag %d", GETCLKON());
  SETCLKON(1);
  CHECK(GETCLKON() == 1, "clock flag %d", GETCLKON());
  /* No data queues nothing, whatever the length says. */
  XWRITE(NULL, 5);
  CHECK(XTXQUEUE() == 0, "queue %d after XWRITE(NULL, 5)", XTXQUEUE());
  CHECK(MAKE10MSTIMER() != 0, "no timer");

  /* No card port: the counter stands still and nothing leaves the ring. */
  XWRITE(bytes, 5);
  SleepMs(300);
  printf("without a card port: counter %d, queue %d after 300 ms\n", READTIMECODE(), XTXQUEUE());
  CHECK(READTIMECODE() == 0, "counter moved to %d", READTIMECODE());
  CHECK(XTXQUEUE() == 5, "queue %d", XTXQUEUE());
  XTXFLUSH();
  CHECK(XTXQUEUE() == 0, "queue %d after flush", XTXQUEUE());

  /* With a card port and the clock on the counter moves. */
  SETVEXIOADR(0x300);
  CHECK(CounterMoves(), "counter stands at %d with a card port and the clock on", READTIMECODE());

  /* The counter read with its tick's due time: the due times lie on the
   * 10 ms grid of this timer, whole steps apart for the steps counted,
   * and never ahead of now. A reading taken without a place for the time
   * is the counter all the same. */
  {
    int64_t due1 = 0, due2 = 0;
    const int32_t c1 = READTICKTIME(&due1);
    SleepMs(55);
    const int32_t c2 = READTICKTIME(&due2);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t now_ns = (int64_t)now.tv_sec * 1000000000LL + now.tv_nsec;
    printf("READTICKTIME: %d due at %lld ns, %d due at %lld ns\n", c1, (long long)due1, c2, (long long)due2);
    CHECK(due1 != 0 && c2 > c1, "counter %d -> %d, due %lld", c1, c2, (long long)due1);
    CHECK(due2 - due1 == (int64_t)(c2 - c1) * 10000000LL, "%lld ns for %d steps", (long long)(due2 - due1), c2 - c1);
    CHECK(due2 <= now_ns, "due %lld ns after now", (long long)(due2 - now_ns));
    const int32_t c3 = READTICKTIME(NULL);
    CHECK(c3 >= c2 && c3 < c2 + 100, "READTICKTIME(NULL) read %d after %d", c3, c2);
  }

  /* Set just after a tick, so that the next one is the first to count.
   * The counter always counts on from the value set; that the next tick
   * makes it 5001 shows only to a thread that is not held up meanwhile
   * (a busy machine takes it off its core for ticks), so a later value is
   * taken again, a bounded number of times. */
  int32_t after = 0;
  for (int attempt = 1; attempt <= 20 && after != 5001; ++attempt) {
    NextTick();
    SETTIMECODE(5000);
    if (READTIMECODE() != 5000) continue; /* a tick came in between */
    after = NextTick();
    CHECK(after > 5000 && after < 5100, "the counter went from 5000 to %d", after);
  }
  printf("SETTIMECODE(5000), next tick reads %d\n", after);
  CHECK(after == 5001, "read %d", after);

  /* A second MAKE10MSTIMER replaces the first (the rate it keeps is
   * bench/lmrtime_drift's figure); the clock goes on counting. */
  CHECK(MAKE10MSTIMER() != 0, "no second timer");
  CHECK(CounterMoves(), "counter stands at %d after a second MAKE10MSTIMER", READTIMECODE());

  /* 900 bytes leave in 100 ticks: nine a tick. The count is taken in
   * ticks, so only a program thread held up for more than a tick between
   * its steps can spoil it; then the measurement is taken again. */
  int ticks = 0;
  for (int attempt = 1; attempt <= 10; ++attempt) {
    const int32_t start = NextTick();
    XWRITE(bytes, 900);
    const double limit = Now() + 5.0;
    while (XTXQUEUE() > 0 && Now() < limit) {
    }
    ticks = READTIMECODE() - start;
    printf("900 queued bytes drained in %d ticks (attempt %d)\n", ticks, attempt);
    CHECK(XTXQUEUE() == 0, "queue still %d", XTXQUEUE());
    if (ticks >= 99 && ticks <= 102) break;
  }
  CHECK(ticks >= 99 && ticks <= 102, "%d ticks", ticks);

  /* The clock stops with SETCLKON(0). */
  SETCLKON(0);
  const int32_t stopped = READTIMECODE();
  SleepMs(100);
  CHECK(READTIMECODE() == stopped, "counter moved from %d to %d", stopped, READTIMECODE());

  CHECK(XRXQUEUE() == 0 && VEXIOREAD() == 0, "something received on an empty bus");

  KILL10MSTIMER();
  KILLLMRTIME();
  CHECK(MAKE10MSTIMER() == 0, "a timer started after KILLLMRTIME");
  CHECK(READTIMECODE() == 0, "counter readable after KILLLMRTIME");
  {
    int64_t due = 1;
    CHECK(READTICKTIME(&due) == 0 && due == 0, "tick time %lld readable after KILLLMRTIME", (long long)due);
  }

  printf("%s (%d failures)\n", failures == 0 ? "PASS" : "FAIL", failures);
  return failures == 0 ? 0 : 1;
}
