/* A stand-in for the wall clock, preloaded into a program under test: every reading of
 * CLOCK_REALTIME waits until the clock has reached a later second than the reading before.
 * Times the program takes one after the other are then distinct and in order, and still real
 * times, so a test can bound them by its own readings. Other clocks pass through unchanged. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <time.h>

typedef int (*ClockGetTime)(clockid_t, struct timespec*);

static _Atomic long long g_lastSecond = -1;

int clock_gettime(clockid_t clock, struct timespec* now) {
  static ClockGetTime real = 0;
  if (real == 0) real = (ClockGetTime)dlsym(RTLD_NEXT, "clock_gettime");
  const int result = real(clock, now);
  if (result != 0 || clock != CLOCK_REALTIME) return result;
  while (now->tv_sec <= atomic_load(&g_lastSecond)) {
    struct timespec rest = {0, 1000000000L - now->tv_nsec};
    nanosleep(&rest, 0);
    real(clock, now);
  }
  atomic_store(&g_lastSecond, (long long)now->tv_sec);
  return result;
}
