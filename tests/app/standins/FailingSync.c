/* A stand-in for fsync, preloaded into the converter: with QX_FAILING_SYNC=file every sync of a
 * new document under its work name (".<name>.~partial") fails with EIO, with QX_FAILING_SYNC=folder
 * every sync of a folder does, and with QX_FAILING_SYNC=rename its rename over the destination
 * does. What the converter moved aside from beside the destination (".<name>.~partial~...") with
 * QX_FAILING_SYNC=aside cannot be removed, and with QX_FAILING_SYNC=back the rename over the
 * destination fails and it cannot be put back either. Everything else passes through. */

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

static int Failing(const char* which) {
  const char* failing = getenv("QX_FAILING_SYNC");
  return failing != 0 && strcmp(failing, which) == 0;
}

/* A name the converter moved aside to. */
static int IsAside(const char* name) { return strstr(name, ".~partial~") != 0; }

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

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  typedef int (*Rename)(int, const char*, int, const char*);
  static Rename real = 0;
  if (real == 0) real = (Rename)dlsym(RTLD_NEXT, "renameat");
  if ((Failing("rename") || Failing("back")) && IsWorkName(from)) {
    errno = EIO;
    return -1;
  }
  return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
  typedef int (*Rename)(int, const char*, int, const char*, unsigned int);
  static Rename real = 0;
  if (real == 0) real = (Rename)dlsym(RTLD_NEXT, "renameat2");
  if (Failing("back") && IsAside(from)) {
    errno = EIO;
    return -1;
  }
  return real(fromFolder, from, toFolder, to, flags);
}

int unlinkat(int folder, const char* name, int flags) {
  typedef int (*Unlink)(int, const char*, int);
  static Unlink real = 0;
  if (real == 0) real = (Unlink)dlsym(RTLD_NEXT, "unlinkat");
  if (Failing("aside") && IsAside(name)) {
    errno = EIO;
    return -1;
  }
  return real(folder, name, flags);
}
