/* A stand-in for flock, preloaded into the converter: with QX_FAILING_LOCK set, every lock of the
 * new document under its work name (".<name>.~partial") fails with ENOLCK, as on a network file
 * system that has no locks to give. Every other lock passes through. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/file.h>

#include "WorkFile.h"

typedef int (*Flock)(int, int);

int flock(int fd, int operation) {
  static Flock real = 0;
  if (real == 0) real = (Flock)dlsym(RTLD_NEXT, "flock");
  if (getenv("QX_FAILING_LOCK") != 0 && IsWorkFile(fd)) {
    errno = ENOLCK;
    return -1;
  }
  return real(fd, operation);
}
