/* A stand-in preloaded into the converter that lets a file be opened only so many times: every
 * opening of a path ending in QX_REFUSED_OPEN after the first QX_REFUSED_OPEN_AFTER of them fails
 * with EACCES, as when a database can no longer be reached. Every other opening passes through. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "OpenWrapper.h"

typedef int (*OpenAt)(int, const char*, int, ...);

static long g_opened = 0;

static int Refused(const char* path) {
  const char* name = getenv("QX_REFUSED_OPEN");
  const char* after = getenv("QX_REFUSED_OPEN_AFTER");
  if (name == 0 || after == 0 || path == 0) return 0;
  const size_t length = strlen(path);
  const size_t tail = strlen(name);
  if (length < tail || strcmp(path + length - tail, name) != 0) return 0;
  if (++g_opened <= atol(after)) return 0;
  errno = EACCES;
  return 1;
}

static int Opening(const char* path, int flags, mode_t mode, Open real) {
  return Refused(path) ? -1 : real(path, flags, mode);
}

#define OPENAT(name)                                             \
  int name(int folder, const char* path, int flags, ...) {       \
    static OpenAt real = 0;                                      \
    if (real == 0) real = (OpenAt)dlsym(RTLD_NEXT, #name);       \
    va_list arguments;                                           \
    va_start(arguments, flags);                                  \
    const mode_t mode = OpenMode(flags, arguments);              \
    va_end(arguments);                                           \
    return Refused(path) ? -1 : real(folder, path, flags, mode); \
  }

OPEN_WRAPPER(open, Opening)
OPEN_WRAPPER(open64, Opening)
OPENAT(openat)
OPENAT(openat64)
