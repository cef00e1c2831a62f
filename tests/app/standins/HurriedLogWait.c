/* A stand-in for flock and the monotonic clock, preloaded into the converter: each time a lock of
 * the conversion log is refused because someone else holds it, the monotonic clock moves on a
 * second. The converter's wait for a log another program holds then runs out after a few tries
 * instead of seconds. Every other lock and clock passes through unchanged. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdatomic.h>
#include <sys/file.h>
#include <time.h>

#include "WorkFile.h"

typedef int (*Flock)(int, int);
typedef int (*ClockGetTime)(clockid_t, struct timespec*);

static _Atomic long long g_skippedSeconds = 0;

int flock(int fd, int operation) {
  static Flock real = 0;
  if (real == 0) real = (Flock)dlsym(RTLD_NEXT, "flock");
  const int result = real(fd, operation);
  if (result != 0 && errno == EWOULDBLOCK && PathEndsWith(fd, "/ConvertQxwToQZ3.log")) {
    atomic_fetch_add(&g_skippedSeconds, 1);
    errno = EWOULDBLOCK;
  }
  return result;
}

int clock_gettime(clockid_t clock, struct timespec* now) {
  static ClockGetTime real = 0;
  if (real == 0) real = (ClockGetTime)dlsym(RTLD_NEXT, "clock_gettime");
  const int result = real(clock, now);
  if (result == 0 && clock == CLOCK_MONOTONIC) now->tv_sec += (time_t)atomic_load(&g_skippedSeconds);
  return result;
}
