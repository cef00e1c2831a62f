/* A stand-in preloaded into the converter that changes the source document once, at a chosen
 * moment, as another program that rewrites it would. QX_CHANGING_SOURCE names the source;
 * QX_CHANGING_SOURCE_AT the moment: "open" right after the source is opened for writing, "add"
 * just before the converter's first write into it (its own addition), "sync" when the new
 * document (".<name>.~partial") is synced before it takes the destination's place, or a number n:
 * just before the n-th write into the new document. QX_CHANGING_SOURCE_HOW the change: "zeros"
 * writes 512 zero bytes over its end in place, "replace" puts a copy of it in its place, "touch"
 * gives it another modification time, "size" makes it 512 bytes longer within the tick of its
 * times: its modification time is put back, and from then on its status reads with its change
 * time as before.
 * With QX_CHANGING_SOURCE_SYNC=fail every sync of the source fails with EIO: the converter's own
 * additions to it then fail once they have written to it, which is no change by another program. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OpenWrapper.h"
#include "WorkFile.h"

typedef int (*Sync)(int);
typedef ssize_t (*Write)(int, const void*, size_t, off_t);

static int g_done = 0;
static long g_writes = 0;
/* The file whose change time stands still after a change of its size, and that time. */
static int g_frozen = 0;
static dev_t g_frozenDevice;
static ino_t g_frozenInode;
static struct timespec g_frozenChange;

static void Copy(const char* from, const char* to) {
  const int in = open(from, O_RDONLY | O_CLOEXEC);
  const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  char buffer[65536];
  ssize_t n = 0;
  while (in >= 0 && out >= 0 && (n = read(in, buffer, sizeof buffer)) > 0) {
    if (write(out, buffer, (size_t)n) != n) break;
  }
  if (in >= 0) close(in);
  if (out >= 0) close(out);
}

static void Change(void) {
  const char* source = getenv("QX_CHANGING_SOURCE");
  const char* how = getenv("QX_CHANGING_SOURCE_HOW");
  if (g_done || source == 0 || how == 0) return;
  g_done = 1;
  if (strcmp(how, "zeros") == 0) {
    static const char zeros[512];
    const int fd = open(source, O_WRONLY | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && fstat(fd, &info) == 0 && info.st_size >= (off_t)sizeof zeros &&
        pwrite(fd, zeros, sizeof zeros, info.st_size - (off_t)sizeof zeros) != (ssize_t)sizeof zeros)
      abort();
    if (fd >= 0) close(fd);
  } else if (strcmp(how, "replace") == 0) {
    char copy[4096];
    snprintf(copy, sizeof copy, "%s.copy", source);
    Copy(source, copy);
    rename(copy, source);
  } else if (strcmp(how, "touch") == 0) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    utimensat(AT_FDCWD, source, times, 0);
  } else if (strcmp(how, "size") == 0) {
    const int fd = open(source, O_WRONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) abort();
    const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    if (ftruncate(fd, info.st_size + 512) != 0 || futimens(fd, times) != 0) abort();
    close(fd);
    g_frozenDevice = info.st_dev;
    g_frozenInode = info.st_ino;
    g_frozenChange = info.st_ctim;
    g_frozen = 1;
  }
}

/* The status of the file whose size changed within the tick keeps its change time. */
static void Freeze(dev_t device, ino_t inode, struct timespec* change) {
  if (g_frozen && device == g_frozenDevice && inode == g_frozenInode) *change = g_frozenChange;
}

typedef int (*Stat)(const char*, struct stat*);
typedef int (*Stat64)(const char*, struct stat64*);
typedef int (*FStat)(int, struct stat*);
typedef int (*FStat64)(int, struct stat64*);

int stat(const char* path, struct stat* out) {
  static Stat real = 0;
  if (real == 0) real = (Stat)dlsym(RTLD_NEXT, "stat");
  const int result = real(path, out);
  if (result == 0) Freeze(out->st_dev, out->st_ino, &out->st_ctim);
  return result;
}

int stat64(const char* path, struct stat64* out) {
  static Stat64 real = 0;
  if (real == 0) real = (Stat64)dlsym(RTLD_NEXT, "stat64");
  const int result = real(path, out);
  if (result == 0) Freeze(out->st_dev, out->st_ino, &out->st_ctim);
  return result;
}

int fstat(int fd, struct stat* out) {
  static FStat real = 0;
  if (real == 0) real = (FStat)dlsym(RTLD_NEXT, "fstat");
  const int result = real(fd, out);
  if (result == 0) Freeze(out->st_dev, out->st_ino, &out->st_ctim);
  return result;
}

int fstat64(int fd, struct stat64* out) {
  static FStat64 real = 0;
  if (real == 0) real = (FStat64)dlsym(RTLD_NEXT, "fstat64");
  const int result = real(fd, out);
  if (result == 0) Freeze(out->st_dev, out->st_ino, &out->st_ctim);
  return result;
}

static int IsSource(int fd) {
  const char* source = getenv("QX_CHANGING_SOURCE");
  struct stat open;
  struct stat named;
  return source != 0 && fstat(fd, &open) == 0 && stat(source, &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

static void Written(int fd) {
  const char* at = getenv("QX_CHANGING_SOURCE_AT");
  if (at == 0 || strcmp(at, "sync") == 0) return;
  if (strcmp(at, "add") == 0) {
    if (IsSource(fd)) Change();
    return;
  }
  if (IsWorkFile(fd) && ++g_writes == atol(at)) Change();
}

int fsync(int fd) {
  static Sync real = 0;
  if (real == 0) real = (Sync)dlsym(RTLD_NEXT, "fsync");
  const char* at = getenv("QX_CHANGING_SOURCE_AT");
  if (at != 0 && strcmp(at, "sync") == 0 && IsWorkFile(fd)) Change();
  const char* sync = getenv("QX_CHANGING_SOURCE_SYNC");
  if (sync != 0 && strcmp(sync, "fail") == 0 && IsSource(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

static int Opened(const char* path, int flags, int fd) {
  const char* source = getenv("QX_CHANGING_SOURCE");
  const char* at = getenv("QX_CHANGING_SOURCE_AT");
  if (fd >= 0 && (flags & O_ACCMODE) == O_RDWR && at != 0 && strcmp(at, "open") == 0 && source != 0 &&
      strcmp(path, source) == 0)
    Change();
  return fd;
}

static int Opening(const char* path, int flags, mode_t mode, Open real) {
  return Opened(path, flags, real(path, flags, mode));
}

OPEN_WRAPPER(open, Opening)
OPEN_WRAPPER(open64, Opening)

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static Write real = 0;
  if (real == 0) real = (Write)dlsym(RTLD_NEXT, "pwrite");
  Written(fd);
  return real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
  static Write real = 0;
  if (real == 0) real = (Write)dlsym(RTLD_NEXT, "pwrite64");
  Written(fd);
  return real(fd, data, size, offset);
}
