/* A stand-in for fsync, preloaded into the converter: with QX_FAILING_SYNC=file every sync of a
 * new document under its work name (".<name>.~partial") fails with EIO, with QX_FAILING_SYNC=folder
 * every sync of a folder does. Every other sync passes through. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "WorkFile.h"

typedef int (*Sync)(int);

static int Fails(int fd) {
  const char* which = getenv("QX_FAILING_SYNC");
  struct stat info;
  if (which == 0 || fstat(fd, &info) != 0) return 0;
  if (strcmp(which, "folder") == 0) return S_ISDIR(info.st_mode);
  if (strcmp(which, "file") != 0 || !S_ISREG(info.st_mode)) return 0;
  return IsWorkFile(fd);
}

int fsync(int fd) {
  static Sync real = 0;
  if (real == 0) real = (Sync)dlsym(RTLD_NEXT, "fsync");
  if (Fails(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}
