/* A stand-in preloaded into the converter that stops it once, until the test lets it go on: with
 * QX_PAUSE_AT=made right after its new document (".<name>.~partial") was made, with
 * QX_PAUSE_AT=rename right before that document is renamed over the destination, else at the first
 * sync of it. QX_PAUSE_FDS holds two inherited descriptors "W,R": a byte is written to W, and the
 * converter waits for one from R (or its end). What the test does meanwhile comes, at "made",
 * before the new document is opened to be written, else after it is written and before it takes
 * the destination's place. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "OpenWrapper.h"
#include "WorkFile.h"

typedef int (*Sync)(int);

static int g_paused = 0;

static int PausesAt(const char* moment) {
  const char* at = getenv("QX_PAUSE_AT");
  return strcmp(at != 0 ? at : "sync", moment) == 0;
}

static void Pause(void) {
  const char* fds = getenv("QX_PAUSE_FDS");
  int out = -1;
  int in = -1;
  if (g_paused || fds == 0 || sscanf(fds, "%d,%d", &out, &in) != 2) return;
  g_paused = 1;
  char byte = 'p';
  if (write(out, &byte, 1) != 1) return;
  ssize_t n = 0;
  do n = read(in, &byte, 1);
  while (n < 0 && errno == EINTR);
}

int fsync(int fd) {
  static Sync real = 0;
  if (real == 0) real = (Sync)dlsym(RTLD_NEXT, "fsync");
  if (PausesAt("sync") && IsWorkFile(fd)) Pause();
  return real(fd);
}

static int Making(int folder, const char* path, int flags, mode_t mode, OpenAt real) {
  const int fd = real(folder, path, flags, mode);
  if (fd >= 0 && (flags & O_CREAT) != 0 && PausesAt("made") && IsWorkFile(fd)) Pause();
  return fd;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  typedef int (*Rename)(int, const char*, int, const char*);
  static Rename real = 0;
  if (real == 0) real = (Rename)dlsym(RTLD_NEXT, "renameat");
  if (PausesAt("rename") && IsWorkName(from)) Pause();
  return real(fromFolder, from, toFolder, to);
}

OPENAT_WRAPPER(openat, Making)
OPENAT_WRAPPER(openat64, Making)
